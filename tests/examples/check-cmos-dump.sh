#!/bin/sh
# SPDX-License-Identifier: ISC
# cmos-dump against the stand-in for the tool, under busybox sh, dash and
# bash --posix: its usage errors and the layout of its dump.
# Run it alone: ctest --preset tests -R '^examples\.host\.cmos-dump$' -V
# Usage: check-cmos-dump.sh EXAMPLES-DIR
. "$(dirname "$0")/host-lib.sh"

for shell in "busybox sh" dash "bash --posix"; do
    usage_errors cmos-dump <<'CASES'
0 127|no operands are taken
-v|unknown option -v
CASES

    fresh
    echo 171 >"$FAKE/cmos-72"
    example cmos-dump
    check "cmos-dump: a header and 8 rows of 16 cells" '[ "$(wc -l <"$FAKE/out")" = 9 ] && [ "$(sed -n 2p "$FAKE/out" | wc -w)" = 17 ]'
    check "cmos-dump: cell 72 in row 40, column 8" '[ "$(awk "/^40:/ { print \$10 }" "$FAKE/out")" = ab ]'
    check "cmos-dump: cell 12 is never read" '! grep -qx "112 12" "$FAKE/log"'
done
finish
