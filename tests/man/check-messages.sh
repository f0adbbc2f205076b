#!/bin/sh
# SPDX-License-Identifier: ISC
# Every message README and the man page quote as the program's own (a line
# that begins "ioport: " or "Runtime error " in a sample, or such a text in
# README's `quotes`) is made of the string constants in src/, with numbers,
# addresses and absolute paths where the program puts its own: a message
# reworded on either side alone fails here.
# Usage: check-messages.sh MAN-PAGE README SOURCE-DIR
man=$1 readme=$2 source=$3
. "$(dirname "$0")/../lib/tap.sh"
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
# The string constants, each cut at its printf conversions and its line
# end, longest first (so that a word is matched whole where it can be).
grep -rhoE '"([^"\\]|\\.)*"' "$source" --include='*.cpp' --include='*.h' |
    sed 's/^"//; s/"$//; s/\\n$//; s/%[0-9]*[sdu]/\n/g' | grep -v '^$' |
    awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2- | uniq >"$scratch/constants"
# fits: each line of input is a message; prints those the constants and
# the program's own values cannot make.
fits() {
    awk -v constants="$scratch/constants" '
        BEGIN { while ((getline line < constants) > 0) text[++count] = line }
        function made(s,   i, n, token) {
            if (s == "") return 1
            for (i = 1; i <= count; i++) {
                n = length(text[i])
                if (substr(s, 1, n) == text[i] && made(substr(s, n + 1))) return 1
            }
            # A number; an address, 8 or 16 upper-case hexadecimal digits.
            if (match(s, /^[0-9A-F]+/)) {
                token = substr(s, 1, RLENGTH)
                if ((token ~ /^[0-9]+$/ || RLENGTH == 8 || RLENGTH == 16) && made(substr(s, RLENGTH + 1))) return 1
            }
            if (match(s, /^\/[^ :;]*/) && made(substr(s, RLENGTH + 1))) return 1
            return 0
        }
        !made($0) { print }'
}
quoted='^(ioport: |Runtime error )'
# check_quotes DOCUMENT FILE: FILE, the lines DOCUMENT quotes, holds
# messages, and each is made so.
check_quotes() {
    grep -E "$quoted" "$2" | sort -u >"$scratch/quotes"
    fits <"$scratch/quotes" >"$scratch/unmade"
    check "the $1 quotes messages ($(wc -l <"$scratch/quotes"))" '[ -s "$scratch/quotes" ]'
    check "each is the program's own (not: $(paste -sd "|" "$scratch/unmade"))" '[ ! -s "$scratch/unmade" ]'
}
sed 's/^ *//' "$man" | grep -v '^\.' >"$scratch/man"
{ sed -n 's/^    *//p' "$readme"; grep -o '`[^`]*`' "$readme" | tr -d '`'; } >"$scratch/readme"
check_quotes "man page" "$scratch/man"
check_quotes README "$scratch/readme"
finish
