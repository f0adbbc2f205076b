#!/bin/sh
# SPDX-License-Identifier: ISC
# The example jobs under one shell with a sleep that takes whole seconds
# only (POSIX asks no more of it): every job that paces itself (a tone, a
# busy printer or transmitter, another job's lock) ends with status 1 and a
# line that says its sleep cannot pause so, never going on too fast, and
# leaves its device as found.
# Usage: check-pauses.sh EXAMPLES-DIR SHELL
. "$(dirname "$0")/host-lib.sh"
shell=$2
mkdir "$FAKE.bin" || exit 1
trap 'rm -rf "$FAKE" "$FAKE.bin"' EXIT
# shellcheck disable=SC2016 # the stand-in sleep's own text
printf '%s\n' '#!/bin/sh' 'case $1 in *.*) echo "sleep: invalid time interval" >&2; exit 1 ;; esac' \
    'exec /bin/sleep "$1"' >"$FAKE.bin/sleep" && chmod 755 "$FAKE.bin/sleep"
# paced NAME ARGUMENT...: the job with that sleep first on its PATH, its
# standard input $input: $status, $FAKE/out and $FAKE/err.
paced() {
    PATH=$FAKE.bin:$PATH $shell "$examples/$1" $2 <"${input:-/dev/null}" >"$FAKE/out" 2>"$FAKE/err"
    status=$?
}

# name|arguments|what makes it pause|the device's state before and after|the pause
paces=$(cat <<'CASES'
pc-beep|-l 200|echo 180 >"$FAKE/port-97"|cat "$FAKE/port-97"|0.200
lpt-print|-t 2|echo 12 >"$FAKE/port-890"; printf '88\n216\n' >"$FAKE/read-889"; echo hi >"$FAKE/in"; input=$FAKE/in|cat "$FAKE/port-890"|0.01
serial-send|-t 2 hi|uart 27 5 9 12 0 1 33; printf '0\n96\n' >"$FAKE/read-765"|uart_state|0.01
CASES
)
# Every example whose own code pauses (nap, or wait_for, which naps) has a
# case above: one that goes on unpaced must be seen failing here.
for name in $every_example; do
    own=$(sed '1,/^# End of the shared block\.$/d; s/#.*//' "$examples/$name")
    case $own in *nap* | *wait_for*) ;; *) continue ;; esac
    check "$name pauses: check-pauses.sh has a case of its pause" \
        'printf "%s\n" "$paces" | grep -q "^$name|"'
done
while IFS='|' read -r name args setup state pause; do
    fresh
    input=
    eval "$setup"
    found=$(eval "$state")
    paced "$name" "$args"
    check "$name $args, paused for $pause s by a sleep of whole seconds: status 1, said, the device as found" \
        '[ $status = 1 ] && [ "$(grep -v "locking in" "$FAKE/err")" = "$name: this system'\''s sleep cannot pause for $pause seconds" ] &&
         [ "$(eval "$state")" = "$found" ] || { echo "# status $status, $(cat "$FAKE/err")"; false; }'
done <<CASES
$paces
CASES

# Waiting for another job's lock paces too: every example, at the lock and
# with the operands its row in the table gives.
while IFS='|' read -r name port args ports what; do
    fresh
    flock -o "$locks/ioport-$port.lock" sleep 30 &
    holder=$!
    await held "$locks/ioport-$port.lock"
    input=
    paced "$name" "$args"
    kill $holder
    check "$name, waiting for another job's lock by a sleep of whole seconds: status 1, said, no port touched" \
        '[ $status = 1 ] && [ "$(grep -v "locking in" "$FAKE/err")" = "$name: this system'\''s sleep cannot pause for 0.1 seconds" ] &&
         [ ! -s "$FAKE/log" ] || { echo "# status $status, $(cat "$FAKE/err")"; false; }'
done <<ROWS
$(example_rows "$table")
ROWS
finish
