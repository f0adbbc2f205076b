#!/bin/sh
# SPDX-License-Identifier: ISC
# The examples carry one block of helpers, copied on purpose so that each
# stays a single file: every copy must be the same as the first.
# Usage: check-shared.sh EXAMPLE...
block() { sed -n '/^# Shared by the examples/,/^# End of the shared block\.$/p' "$1"; }
first=$1 fail=0
[ -n "$(block "$first")" ] || { echo "FAIL - $first holds no shared block"; exit 1; }
for example in "$@"; do
    if [ "$(block "$example")" = "$(block "$first")" ]; then
        echo "ok - ${example##*/}: the shared block as in ${first##*/}"
    else
        echo "FAIL - ${example##*/}: its shared block differs from ${first##*/}'s:"
        block "$first" >"${TMPDIR:-/tmp}/shared.$$"
        block "$example" | diff "${TMPDIR:-/tmp}/shared.$$" - | sed 's/^/  /'
        rm -f "${TMPDIR:-/tmp}/shared.$$"
        fail=1
    fi
done
exit $fail
