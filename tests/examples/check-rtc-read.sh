#!/bin/sh
# SPDX-License-Identifier: ISC
# rtc-read against the stand-in for the tool, under busybox sh, dash and
# bash --posix: its usage errors, the decoding of every clock format, a
# reading that straddles an update, and a clock that never reads the same.
# Run it alone: ctest --preset tests -R '^examples\.host\.rtc-read$' -V
# Usage: check-rtc-read.sh EXAMPLES-DIR
. "$(dirname "$0")/host-lib.sh"

for shell in "busybox sh" dash "bash --posix"; do
    usage_errors rtc-read <<'CASES'
now|no operands are taken
-x|unknown option -x
-w x|-w must be a decimal number from 0 to 999999999
CASES

    # rtc-read: register B, seconds, minutes, hours, day, month, year.
    while IFS='|' read -r mode cells want; do
        fresh
        echo "$mode" >"$FAKE/cmos-11"
        set -- $cells
        for n in 0 2 4 7 8 9 50; do [ $# = 0 ] || { echo "$1" >"$FAKE/cmos-$n"; shift; }; done
        example rtc-read
        check "rtc-read, register B $mode, cells $cells: $want" \
            '[ "$(cat "$FAKE/out" "$FAKE/err")" = "$want" ]'
    done <<'CASES'
2|89 5 35 19 18 38|2026-12-13T23:05:59
6|59 5 23 13 12 26|2026-12-13T23:05:59
0|89 5 145 19 18 38|2026-12-13T23:05:59
0|89 5 146 19 18 38|2026-12-13T12:05:59
0|89 5 18 19 18 38|2026-12-13T00:05:59
4|0 0 129 1 1 0|2000-01-01T13:00:00
2|89 5 35 19 18 153 25|1999-12-13T23:05:59
2|89 5 35 19 18 38 33|2126-12-13T23:05:59
2|89 5 35 19 18 38 170|2026-12-13T23:05:59
6|59 5 23 13 12 26 21|2126-12-13T23:05:59
6|59 5 23 13 12 26 170|2026-12-13T23:05:59
2|90 5 35 19 18 38|rtc-read: the clock at 112/113 gives no valid time
6|60 5 23 13 12 26|rtc-read: the clock at 112/113 gives no valid time
2|89 5 36 19 18 38|rtc-read: the clock at 112/113 gives no valid time
2|89 5 35 0 18 38|rtc-read: the clock at 112/113 gives no valid time
2|89 5 35 19 19 38|rtc-read: the clock at 112/113 gives no valid time
CASES
    # The clock ticks from 23:05:59 to 23:06:00 between the seconds and the
    # minutes of the first reading, which says 23:06:59, a minute ahead.
    fresh
    echo 2 >"$FAKE/cmos-11"
    printf '89\n0\n' >"$FAKE/cmos-0"
    for cell in 2:6 4:35 7:19 8:18 9:38; do echo "${cell#*:}" >"$FAKE/cmos-${cell%:*}"; done
    example rtc-read
    check "rtc-read: a reading that straddles an update is read again" \
        '[ "$(cat "$FAKE/out" "$FAKE/err")" = 2026-12-13T23:06:00 ]'

    # A clock that changes at every reading, as on a machine too loaded to
    # read it within a second: given up after five readings.
    fresh
    echo 2 >"$FAKE/cmos-11"
    seq 0 20 >"$FAKE/cmos-0"
    example rtc-read
    check "rtc-read: a clock that never reads the same twice is given up after 5 readings" \
        '[ $status = 1 ] && [ "$(cat "$FAKE/err")" = "rtc-read: the clock at 112/113 changed in each of 5 readings" ] &&
         [ "$(grep -c "^112 0$" "$FAKE/log")" = 5 ]'
done
finish
