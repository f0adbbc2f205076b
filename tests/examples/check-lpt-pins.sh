#!/bin/sh
# SPDX-License-Identifier: ISC
# lpt-pins against the stand-in for the tool, under busybox sh, dash and
# bash --posix: its usage errors, one write changing only the named bits,
# and show as on the wire.
# Run it alone: ctest --preset tests -R '^examples\.host\.lpt-pins$' -V
# Usage: check-lpt-pins.sh EXAMPLES-DIR
. "$(dirname "$0")/host-lib.sh"

for shell in "busybox sh" dash "bash --posix"; do
    usage_errors lpt-pins <<'CASES'
|the command must be set, clear or show
set|set needs at least one PIN
set 8|PIN must be from 0 to 7
set x|PIN must be a decimal number from 0 to 7
clear -1|PIN must be a decimal number from 0 to 7
show 1|show takes no PIN
toggle 1|the command must be set, clear or show
-p 1022 show|-p must be from 0 to 1021
CASES

    # lpt-pins: the data register read, written back with only the named
    # bits changed, read back; show reads the data and status registers.
    while IFS='|' read -r args calls; do
        fresh
        echo 90 >"$FAKE/port-888"
        eval "set -- $args"
        example lpt-pins "$@"
        check "lpt-pins $args: one write, only those bits" '[ $status = 0 ] && [ "$(calls)" = "$calls" ]'
    done <<'CASES'
set 0 7|888;888 219;888;
clear 1 4|888;888 72;888;
set 3|888;888 90;888;
-p 632 set 0|632;632 1;632;
CASES
    fresh
    echo 201 >"$FAKE/port-888"
    echo 160 >"$FAKE/read-889" # not busy, paper out, the rest low
    example lpt-pins show
    check "lpt-pins show: the data lines and the status inputs as on the wire" \
        '[ $status = 0 ] && [ "$(calls)" = "888;889;890;" ] && [ "$(tr "\n" ";" <"$FAKE/out")" = "D0 (pin 2) high;D1 (pin 3) low;D2 (pin 4) low;D3 (pin 5) high;D4 (pin 6) low;D5 (pin 7) low;D6 (pin 8) high;D7 (pin 9) high;busy (pin 11) low;ack (pin 10) low;paper-out (pin 12) high;select (pin 13) low;error (pin 15) low;" ]'
done
finish
