#!/bin/sh
# SPDX-License-Identifier: ISC
# lpt-print against the stand-in for the tool, under busybox sh, dash and
# bash --posix: its usage errors, the port calls for a known input, files
# and - in order, the printer's states and time limit (which QEMU's printer
# cannot show: it is busy only until the second status read after a strobe,
# and never reports an error), and a port left in reverse mode.
# Run it alone: ctest --preset tests -R '^examples\.host\.lpt-print$' -V
# Usage: check-lpt-print.sh EXAMPLES-DIR
. "$(dirname "$0")/host-lib.sh"

for shell in "busybox sh" dash "bash --posix"; do
    usage_errors lpt-print <<'CASES'
-p lpt1|-p must be a decimal number from 0 to 1021
-p 0x378|-p must be a decimal number from 0 to 1021
-p 1022|-p must be from 0 to 1021
-p ''|-p must be a decimal number from 0 to 1021
-p -5|-p must be a decimal number from 0 to 1021
-p 99999999999|-p must be from 0 to 1021
-p 9999999999999999999|-p must be from 0 to 1021
-t 99999999999999999999|-t must be from 1 to 999999999
-t soon|-t must be a decimal number from 1 to 999999999
-t 0|-t must be from 1 to 999999999
-x|unknown option -x
-%|unknown option -%
-p|option -p needs a value
CASES

    # lpt-print: select (a reset only if asked: it clears what the printer
    # still holds of the last job), then per byte wait, data, strobe pulse.
    while IFS='|' read -r args calls; do
        fresh
        echo 216 >"$FAKE/read-889" # not busy, selected, no error, paper in
        printf AB >"$FAKE/in" && example lpt-print $args <"$FAKE/in"
        check "lpt-print $args: probe, ${args:+reset, }select, then per byte wait, data, strobe" \
            '[ $status = 0 ] && [ "$(calls)" = "$calls" ]'
    done <<'CASES'
|890 12;888 170;888;889;888 65;890 13;890 12;889;888 66;890 13;890 12;889;
-r|890 12;888 170;888;890 8;890 12;889;888 65;890 13;890 12;889;888 66;890 13;890 12;889;
CASES
    fresh
    echo 216 >"$FAKE/read-889"
    printf 1 >"$FAKE/one" && printf 3 >"$FAKE/three"
    printf 2 >"$FAKE/two" && example lpt-print -p 0888 "$FAKE/one" - "$FAKE/three" <"$FAKE/two"
    check "lpt-print: files and - in order, like cat; a base with a leading zero is decimal" \
        '[ $status = 0 ] && [ "$(grep "^888 " "$FAKE/log" | tr "\n" " ")" = "888 170 888 49 888 50 888 51 " ]'
    for operand in "$FAKE/none" "$FAKE"; do
        fresh
        example lpt-print "$FAKE/log" "$operand" </dev/null
        check "lpt-print: an unreadable operand ($operand) is named before any port call" \
            '[ $status = 1 ] && [ "$(cat "$FAKE/err")" = "lpt-print: cannot read $operand" ] && [ ! -s "$FAKE/log" ]'
    done
    # The printer's state after the probe: each stops the job before the
    # first byte reaches the data lines.
    while read -r register limit message; do
        fresh
        echo "$register" >"$FAKE/read-889"
        printf AB >"$FAKE/in" && example lpt-print -t "$limit" <"$FAKE/in"
        check "lpt-print, status register $register: $message" \
            '[ $status = 1 ] && [ "$(cat "$FAKE/err")" = "lpt-print: $message" ] &&
             [ "$(grep -c "^888 [0-9]" "$FAKE/log")" = 1 ]'
    done <<'CASES'
88 1 printer busy for 1 seconds (status register 889 reads 88)
72 1 printer offline for 1 seconds (status register 889 reads 72)
104 1 printer out of paper for 1 seconds (status register 889 reads 104)
80 1 printer in error for 1 seconds (status register 889 reads 80)
248 10 printer is out of paper
208 10 printer reports an error
200 10 printer is offline
CASES
    # A printer that stays busy is polled with pauses, and given up on once
    # -t has passed, not before (an upper bound would fail under load).
    fresh
    echo 88 >"$FAKE/read-889"
    read -r start _ </proc/uptime
    printf A >"$FAKE/in" && example lpt-print -t 1 <"$FAKE/in"
    read -r end _ </proc/uptime
    polls=$(grep -c "^889$" "$FAKE/log")
    check "lpt-print -t 1: gives up after 1 to 3 seconds ($start to $end), polling with pauses ($polls reads)" \
        '[ $status = 1 ] && awk -v s="$start" -v e="$end" "BEGIN { exit !(e - s >= 1 && e - s < 3) }" &&
         [ "$polls" -ge 2 ] && [ "$polls" -le 100 ]'

    # A port left in reverse mode (control bit 5) reads the lines, not what
    # was written: lpt-print puts it in forward mode before its probe.
    fresh
    echo 44 >"$FAKE/port-890" && echo 216 >"$FAKE/read-889"
    printf A >"$FAKE/in" && example lpt-print <"$FAKE/in"
    check "lpt-print: a port left in reverse mode is put forward, then found and printed on" \
        '[ $status = 0 ] && [ "$(head -n 3 "$FAKE/log" | tr "\n" ";")" = "890 12;888 170;888;" ] && grep -qx "888 65" "$FAKE/log"'
done
finish
