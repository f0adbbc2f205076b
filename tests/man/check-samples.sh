#!/bin/sh
# SPDX-License-Identifier: ISC
# The sample run-time error report: README shows the man page's own, and it
# is well formed.
# Usage: check-samples.sh MAN-PAGE README
man=$1 readme=$2
. "$(dirname "$0")/../lib/tap.sh"
# block FILE FIRST: the lines from the one starting with FIRST (after any
# indent) up to the first empty line or mdoc request, indent removed.
block() { sed -n "/^ *$2/,/^\\( *\$\\|\\.\\)/p" "$1" | sed '/^\( *$\|\.\)/d; s/^    //'; }
report=$(block "$man" 'Runtime error 216 at')
check "a report sample in the man page" '[ "$(echo "$report" | wc -l)" -ge 3 ]'
check "README's report sample is the man page's" '[ "$(block "$readme" "Runtime error 216 at")" = "$report" ]'
check "its address lines repeat the faulting address" \
    '[ "$(echo "$report" | sed -n "1s/.* at //p")" = "$(echo "$report" | sed -n "2s/^ *//p")" ]'
finish
