#!/bin/sh
# SPDX-License-Identifier: ISC
# The example scripts against a stand-in for the tool (./ioport here), which
# plays the hardware: the exact port calls for a known input, the decoding
# of every clock format, and the time limits, which QEMU's devices cannot
# show (its printer is busy only until the second status read after a
# strobe). Usage: check-examples.sh EXAMPLES-DIR
examples=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }
FAKE=$(mktemp -d) || exit 1
export FAKE PATH="$here:$PATH"
trap 'rm -rf "$FAKE"' EXIT
fresh() { rm -rf "$FAKE"/*; : >"$FAKE/log"; }
calls() { tr '\n' ';' <"$FAKE/log"; }

fresh
echo 216 >"$FAKE/read-889" # not busy, selected, no error, paper in
printf AB | "$examples/lpt-print" >"$FAKE/out" 2>&1
check "lpt-print: reset, select, then per byte wait, data, strobe pulse" \
    '[ "$(calls)" = "890 8;890 12;889;888 65;890 13;890 12;889;888 66;890 13;890 12;889;" ]'
fresh
echo 88 >"$FAKE/read-889" # busy
printf AB | "$examples/lpt-print" -t 1 >"$FAKE/out" 2>&1
status=$?
check "lpt-print: a printer busy past the limit ends it with status 1" '[ $status = 1 ]'
check "and says so" '[ "$(cat "$FAKE/out")" = "lpt-print: printer busy for 1 seconds (status register 889 reads 88)" ]'
check "and no byte was put on the data lines" '! grep -q "^888 " "$FAKE/log"'
fresh
echo 248 >"$FAKE/read-889" # not busy, but out of paper
printf AB | "$examples/lpt-print" >"$FAKE/out" 2>&1
check "lpt-print: out of paper is named" '[ $? = 1 ] && [ "$(cat "$FAKE/out")" = "lpt-print: printer is out of paper" ]'

fresh
echo 96 >"$FAKE/read-765" # transmit register empty
"$examples/serial-send" -s 19200 hi >"$FAKE/out" 2>&1
check "serial-send: 8N1 at divisor 6, then each byte once the transmitter is empty" \
    '[ "$(calls)" = "761 0;763 128;760 6;761 0;763 3;764 3;765;760 104;765;760 105;765;760 10;" ]'
fresh
echo 0 >"$FAKE/read-765"
"$examples/serial-send" -t 1 hi >"$FAKE/out" 2>&1
check "serial-send: a transmitter full past the limit is named" \
    '[ $? = 1 ] && [ "$(cat "$FAKE/out")" = "serial-send: transmitter full for 1 seconds (line status 0)" ]'
"$examples/serial-send" -s 7 hi >"$FAKE/out" 2>&1
check "serial-send: a speed that is no divisor of 115200 is refused" '[ $? = 2 ]'

# rtc-read: seconds, minutes, hours, day, month, year, register B.
for case in "2:89 5 35 19 18 38:2026-12-13T23:05:59" \
    "6:59 5 23 13 12 26:2026-12-13T23:05:59" \
    "0:89 5 145 19 18 38:2026-12-13T23:05:59" \
    "0:89 5 146 19 18 38:2026-12-13T12:05:59" \
    "0:89 5 18 19 18 38:2026-12-13T00:05:59" \
    "4:0 0 129 1 1 0:2000-01-01T13:00:00"; do
    fresh
    echo "${case%%:*}" >"$FAKE/cmos-11"
    set -- $(echo "$case" | cut -d: -f2)
    for n in 0 2 4 7 8 9; do echo "$1" >"$FAKE/cmos-$n"; shift; done
    want=${case#*:*:}
    got=$("$examples/rtc-read" 2>&1)
    check "rtc-read, register B ${case%%:*}: $want" '[ "$got" = "$want" ]'
done

fresh
echo 171 >"$FAKE/cmos-72"
"$examples/cmos-dump" >"$FAKE/out" 2>&1
check "cmos-dump: a header and 8 rows of 16 cells" '[ "$(wc -l <"$FAKE/out")" = 9 ] && [ "$(sed -n 2p "$FAKE/out" | wc -w)" = 17 ]'
check "cmos-dump: cell 72 in row 40, column 8" '[ "$(awk "/^40:/ { print \$10 }" "$FAKE/out")" = ab ]'
check "cmos-dump: cell 12 is never read" '! grep -qx "112 12" "$FAKE/log"'

# Refused: each example stops at its first call, names the port, ends with 1.
for case in "lpt-print:890" "serial-send:761" "rtc-read:112" "cmos-dump:112"; do
    fresh
    : >"$FAKE/refuse"
    echo x | "$examples/${case%:*}" >"$FAKE/out" 2>&1
    status=$?
    check "${case%:*}: stops at its first refused call" \
        '[ $status = 1 ] && [ "$(wc -l <"$FAKE/log")" = 1 ] &&
         [ "$(cat "$FAKE/out")" = "${case%:*}: port ${case#*:}: access refused (run as root, or see ioport(1))" ]'
done
exit $fail
