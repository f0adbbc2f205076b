#!/bin/sh
# SPDX-License-Identifier: ISC
# pc-beep against the stand-in for the tool, under busybox sh, dash and
# bash --posix: its usage errors, the timer and port 97 for each tone, and
# a long tone ended by a signal at once.
# Run it alone: ctest --preset tests -R '^examples\.host\.pc-beep$' -V
# Usage: check-pc-beep.sh EXAMPLES-DIR
. "$(dirname "$0")/host-lib.sh"

for shell in "busybox sh" dash "bash --posix"; do
    usage_errors pc-beep <<'CASES'
-f 18|-f must be from 19 to 795454
-f 0|-f must be from 19 to 795454
-f 795455|-f must be from 19 to 795454
-f 1193182|-f must be from 19 to 795454
-f 440Hz|-f must be a decimal number from 19 to 795454
-l 0|-l must be from 1 to 86400000
-r 0|-r must be from 1 to 999999999
-d -1|-d must be a decimal number from 0 to 86400000
now|no operands are taken
CASES

    # pc-beep: port 97 read once, the timer's channel 2 loaded, then gate and
    # speaker on and off per tone, the other bits of port 97 kept.
    while IFS='|' read -r args calls; do
        fresh
        echo 48 >"$FAKE/read-97"
        eval "set -- $args"
        example pc-beep "$@"
        check "pc-beep $args: the timer and port 97" '[ $status = 0 ] && [ "$(calls)" = "$calls" ]'
    done <<'CASES'
|97;67 182;66 152;66 10;97 51;97 48;
-f 1000 -l 10 -r 2 -d 10|97;67 182;66 169;66 4;97 51;97 48;97 51;97 48;
-f 795454 -l 1|97;67 182;66 2;66 0;97 51;97 48;
-f 19 -l 1|97;67 182;66 79;66 245;97 51;97 48;
CASES
    # A long tone ended by SIGTERM, or SIGINT as Ctrl-C sends it: silent at
    # once, not after the tone. (A background job of a script starts with
    # SIGINT ignored, which no trap can undo: env gives it back its default.)
    for case in TERM:143 INT:130; do
        fresh
        echo 51 >"$FAKE/read-97"
        env --default-signal=INT $shell "$examples/pc-beep" -l 20000 >"$FAKE/out" 2>"$FAKE/err" &
        pid=$!
        await grep -q "^97 51$" "$FAKE/log"
        started=$(date +%s)
        kill -"${case%:*}" $pid
        wait $pid
        status=$?
        check "pc-beep ended by SIG${case%:*}: status ${case#*:} within 3 seconds, speaker off, other bits kept" \
            '[ $status = ${case#*:} ] && [ $(($(date +%s) - started)) -le 3 ] && [ "$(tail -n 1 "$FAKE/log")" = "97 48" ]'
    done
done
finish
