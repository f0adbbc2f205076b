#!/bin/sh
# SPDX-License-Identifier: ISC
# What every example in examples/table must do, against the stand-in for
# the tool, under busybox sh, dash and bash --posix: the list is every
# script in examples/; -h gives the usage; an input that fails to read, an
# output that cannot be written, a missing device and a refused first call
# each end the job as they should (signals, in check-jobs.sh). A new example
# is covered here once its row is in examples/table; its own cases go in a
# file of its own, check-NAME.sh.
# Run it alone: ctest --preset tests -R '^examples\.host\.every-example$' -V
# Usage: check-every-example.sh EXAMPLES-DIR
. "$(dirname "$0")/host-lib.sh"

# The table against examples/ and this directory: each piece a new example
# needs, named where it is missing.
shell=-
unlisted=$(cd "$examples" && ls | grep -vx -e shared.sh -e table | grep -vxF "$every_example" | tr '\n' ' ')
check "every script in examples/ but the shared helpers has a row in examples/table${unlisted:+ (none for: $unlisted)}" \
    '[ -n "$every_example" ] && [ -z "$unlisted" ]'
for name in $every_example; do
    check "$name, a row of examples/table: examples/$name is there, and its own cases in check-$name.sh" \
        '[ -f "$examples/$name" ] && [ -f "$here/check-$name.sh" ]'
done
for shell in "busybox sh" dash "bash --posix"; do
    for name in $every_example; do
        fresh
        example "$name" -h </dev/null
        check "$name -h: the usage on standard output, status 0, no port touched" \
            '[ $status = 0 ] && grep -q "^usage: $name " "$FAKE/out" && [ ! -s "$FAKE/err" ] && [ ! -s "$FAKE/log" ]'
    done
    # An input that fails to read, however late: nothing printed, status 1.
    while IFS='|' read -r name input message; do
        fresh
        echo 216 >"$FAKE/read-889" && echo 96 >"$FAKE/read-765"
        case $input in
        "<&-") $shell "$examples/$name" <&- >"$FAKE/out" 2>"$FAKE/err"; status=$? ;;
        *) example "$name" "$FAKE/log" "$input" </dev/null ;;
        esac
        check "$name: an input that fails to read ($input) ends 1, named, nothing sent" \
            '[ $status = 1 ] && grep -q "^$name: $message$" "$FAKE/err" && [ ! -s "$FAKE/log" ]'
    done <<'CASES'
lpt-print|/proc/self/mem|cannot read the input
lpt-print|<&-|cannot read standard input
serial-send|<&-|cannot read standard input
CASES

    # Output that cannot be written (a full disk) fails the job.
    for name in cmos-dump rtc-read "lpt-pins show"; do
        fresh
        echo 2 >"$FAKE/cmos-11" && echo 1 >"$FAKE/cmos-8" && echo 1 >"$FAKE/cmos-7" && echo 200 >"$FAKE/read-889"
        $shell "$examples/${name%% *}" ${name#"${name%% *}"} >/dev/full 2>"$FAKE/err"
        status=$?
        check "$name >/dev/full: status 1 and says so" \
            '[ $status = 1 ] && grep -qx "${name%% *}: cannot write the output" "$FAKE/err"'
    done

    # No device: named before anything is sent; only the probe touched it.
    while IFS='|' read -r name calls message; do
        fresh
        : >"$FAKE/absent"
        set -- $name
        example "$@" </dev/null
        name=$1
        check "$name without its device: $message" \
            '[ $status = 1 ] && [ "$(cat "$FAKE/err")" = "$name: $message" ] && [ "$(calls)" = "$calls" ]'
    done <<'CASES'
lpt-print|890 12;888 170;888;|no parallel port at 888
serial-send|767;767 90;767;|no UART at 760
lpt-pins show|888;889;890;|no parallel port at 888 (every register reads 255)
lpt-pins clear 3|888;888 247;888;|no parallel port at 888 (data register reads 255, not 247)
rtc-read|112 0;113;112 2;113;112 4;113;112 7;113;112 8;113;112 9;113;112 0;113;112 2;113;112 4;113;112 7;113;112 8;113;112 9;113;112 11;113;112 50;113;|the clock at 112/113 gives no valid time
CASES

    # Refused: every example stops at its first call, names its port, ends
    # with 1; with the tool's own reason where it gave one (a member's port
    # list), else a hint. (Which port comes first is each example's own
    # check; the table gives the operands that take it to a port.)
    while IFS='|' read -r name lock args ports what; do
        for reason in "" "ioport: port PORT is not in /etc/ioport/ports"; do
            fresh
            printf '%s' "${reason:+$reason
}" >"$FAKE/refuse"
            example "$name" $args </dev/null
            first=$(sed -n '1{s/ .*//;p;}' "$FAKE/log")
            want=$(echo "${reason:-ioport-why PORT tells why}" | sed "s/PORT/$first/")
            check "$name: stops at its first refused call${reason:+, with the tool's reason}" \
                '[ -n "$first" ] && [ $status = 1 ] && [ "$(wc -l <"$FAKE/log")" = 1 ] &&
                 [ "$(cat "$FAKE/err")" = "$name: port $first: access refused ($want)" ]'
        done
    done <<ROWS
$(example_rows "$table")
ROWS
done
finish
