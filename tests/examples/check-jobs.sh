#!/bin/sh
# SPDX-License-Identifier: ISC
# The example jobs under one shell, against the stand-in for the tool: ended
# by signals at random moments, one or two (a second Ctrl-C, HUP then TERM),
# with the stand-in slowed on the UART's divisor-latch write where a signal
# does most harm; with standard error a pipe whose reader is gone; their
# locks, through every script that takes one; and ended midway by a signal
# to the script or its process group. Whatever happens, the device must be left as
# found. The random moments are printed with each failure, to replay it.
# Usage: check-jobs.sh EXAMPLES-DIR SHELL
. "$(dirname "$0")/host-lib.sh"
shell=$2
# seconds N MAX: a random moment from 0 to MAX seconds, the same for the
# same N in this run.
seconds() { awk -v seed="$$$1" -v max="$2" 'BEGIN { srand(seed); printf "%.3f", rand() * max }'; }
# A job's device set up idle, slowed where a signal does most harm (the
# divisor latch switched on, 27 + 128; the strobe pulsed); device_state reads back
# what the job must leave as it found it.
setup() {
    case $1 in
    serial-send) uart 27 5 9 12 0 1 33; echo 96 >"$FAKE/read-765"; echo 0.3 155 >"$FAKE/slow-763" ;;
    lpt-print) echo 12 >"$FAKE/port-890"; echo 216 >"$FAKE/read-889"; echo 0.05 13 >"$FAKE/slow-890" ;;
    pc-beep) echo 180 >"$FAKE/port-97" ;; # the speaker off, other bits set
    esac
}
device_state() {
    case $1 in
    serial-send) uart_state ;;
    lpt-print) cat "$FAKE/port-890" ;;
    pc-beep) cat "$FAKE/port-97" ;;
    esac
}

# status_of SIGNAL: what a shell ends with for it (nothing for -).
status_of() { case $1 in HUP) echo 129 ;; INT) echo 130 ;; QUIT) echo 131 ;; TERM) echo 143 ;; esac; }

# name|arguments|longest run in seconds|trials|first signal|second signal
# (- for none). Each job runs in a session of its own with INT and QUIT at
# their defaults (a background job of a script starts with them ignored,
# which no trap can undo).
signalled=$(cat <<'CASES'
serial-send|-s 19200 hello|1.3|6|TERM|-
serial-send|-s 19200 hello|1.3|6|INT|-
serial-send|-s 19200 hello|1.3|6|TERM|INT
serial-send|-s 19200 hello|1.3|6|HUP|TERM
serial-send|-s 19200 hello|1.3|4|INT|INT
lpt-print||1.5|4|TERM|-
lpt-print||1.5|4|INT|QUIT
pc-beep|-l 200 -r 3 -d 100|1|4|TERM|-
pc-beep|-l 200 -r 3 -d 100|1|4|HUP|INT
CASES
)
# name|arguments|signal|its number|to the process or its group|the write
# it lands after|the last write, which leaves the device idle.
midway=$(cat <<'CASES'
lpt-print||TERM|15|process|888 120|890 12
lpt-print||HUP|1|group|888 120|890 12
lpt-print||QUIT|3|process|888 120|890 12
serial-send||TERM|15|process|760 120|767 0
serial-send||HUP|1|group|760 120|767 0
serial-send||INT|2|process|760 120|767 0
pc-beep|-l 20000|HUP|1|group|97 51|97 48
pc-beep|-l 20000|QUIT|3|process|97 51|97 48
CASES
)
# Every example whose own code leaves its device idle however it ends
# (it sets idle, which leave writes) has cases in both tables, and its
# device a state above.
for name in $every_example; do
    sed '1,/^# End of the shared block\.$/d; s/#.*//' "$examples/$name" | grep -q 'idle=' || continue
    fresh
    setup "$name"
    found=$(device_state "$name" 2>/dev/null)
    check "$name leaves its device idle: check-jobs.sh ends it by signals at random and midway, and reads its device" \
        'printf "%s\n" "$signalled" | grep -q "^$name|" && printf "%s\n" "$midway" | grep -q "^$name|" && [ -n "$found" ]'
done
while IFS='|' read -r name args length trials first second; do
    n=0
    while [ $n -lt "$trials" ]; do
        n=$((n + 1))
        fresh
        setup "$name"
        found=$(device_state "$name")
        head -c 40 /dev/zero | tr '\0' x >"$FAKE/in"
        at=$(seconds "$n" "$length") gap=$(seconds "$n$n" 0.3)
        setsid env --default-signal=INT,QUIT $shell "$examples/$name" $args <"$FAKE/in" >"$FAKE/out" 2>"$FAKE/err" &
        pid=$!
        sleep "$at"
        kill -s "$first" $pid 2>/dev/null
        if [ "$second" != - ]; then sleep "$gap"; kill -s "$second" $pid 2>/dev/null; fi
        wait $pid
        status=$?
        want="0 $(status_of "$first") $(status_of "$second")"
        signals="SIG$first at ${at} s" && [ "$second" = - ] || signals="$signals, SIG$second ${gap} s later"
        check "$name $args, $signals: status $status (one of $want), the device as found" \
            'case " $want " in *" $status "*) ;; *) false ;; esac && [ "$(device_state "$name")" = "$found" ]'
    done
done <<CASES
$signalled
CASES

# Standard error a pipe whose reader is gone by the time the job fails (a
# transmitter or printer that stays full): its message cannot be written,
# and SIGPIPE must not end the job before the device is put back.
for name in serial-send lpt-print; do
    fresh
    setup "$name"
    found=$(device_state "$name")
    echo 0 >"$FAKE/read-765" && echo 88 >"$FAKE/read-889" # stuck
    echo hi | $shell "$examples/$name" -t 1 2>&1 | sleep 0.5
    check "$name failing with standard error a pipe whose reader is gone: the device as found" \
        '[ "$(device_state "$name")" = "$found" ]'
done

# One job per device, every example at the lock and with the operands of
# its row in the table: while another job holds the lock, no port is
# touched; once it lets go, the job runs; with -w, it waits that long and
# gives up, naming the lock.
while IFS='|' read -r name port args ports what; do
    fresh
    lockfile=$locks/ioport-$port.lock
    echo 216 >"$FAKE/read-889" && echo 96 >"$FAKE/read-765"
    echo 2 >"$FAKE/cmos-11" && echo 1 >"$FAKE/cmos-7" && echo 1 >"$FAKE/cmos-8"
    flock -o "$lockfile" sleep 30 &
    holder=$!
    await held "$lockfile"
    $shell "$examples/$name" $args </dev/null >"$FAKE/out" 2>"$FAKE/err" &
    job=$!
    sleep 1
    check "$name: no port touched while another job holds $port" '[ ! -s "$FAKE/log" ]'
    kill $holder
    wait $job
    status=$?
    check "$name: runs once the lock is free" '[ $status = 0 ] && [ -s "$FAKE/log" ]'
    fresh
    flock -o "$lockfile" sleep 30 &
    holder=$!
    await held "$lockfile"
    example "$name" -w 1 $args </dev/null
    kill $holder
    check "$name -w 1: gives up on a lock held longer, naming it, no port touched" \
        '[ $status = 1 ] && [ "$(cat "$FAKE/err")" = "$name: port $port is in use by another job (lock $lockfile)" ] &&
         [ ! -s "$FAKE/log" ]'
done <<ROWS
$(example_rows "$table")
ROWS

# Without the shared directory the lock is in one of the user's own,
# made 0700 where it is missing, and said; never in the shared $TMPDIR.
fresh
rmdir "$locks"
$shell "$examples/cmos-dump" >/dev/null 2>"$FAKE/err"
check "without the shared directory, the lock in the user's own, made 0700, and said" \
    '[ "$(stat -c %a "$locks")" = 700 ] && [ -f "$locks/ioport-112.lock" ] && [ ! -e "$TMPDIR/ioport-112.lock" ] &&
     grep -qxF "cmos-dump: $fallback" "$FAKE/err"'

# A job killed by SIGKILL cannot restore anything, but leaves no lock
# behind: no command it started (its pause's sleep, a call of the tool, the
# subshell that waits for one) holds a copy. The kill lands while a call is
# slowed two seconds: longer than the next job waits.
fresh
echo 49 >"$FAKE/port-97"
echo 2 51 >"$FAKE/slow-97"
$shell "$examples/pc-beep" -l 5000 </dev/null >/dev/null 2>&1 &
job=$!
await grep -q "^97 51$" "$FAKE/log"
kill -KILL $job
wait $job
example pc-beep -w 1 -l 1
check "after a job killed by SIGKILL, the next one gets the lock at once" '[ $status = 0 ] && [ ! -s "$FAKE/err" ]'

# Without flock(1): said, and the job runs unlocked.
fresh
mkdir "$FAKE/bin"
# What the examples, the stand-in and the shells need, flock aside.
for tool in od sleep cat head sed wc dash bash busybox; do ln -s "$(command -v $tool)" "$FAKE/bin/"; done
PATH="$here:$FAKE/bin" $shell "$examples/cmos-dump" >"$FAKE/out" 2>"$FAKE/err"
status=$?
check "without flock(1), the job says so and runs" \
    '[ $status = 0 ] && [ "$(cat "$FAKE/err")" = "cmos-dump: no flock(1): port 112 is not locked against other jobs" ]'

# Jobs ended midway, by a signal to the script or to its whole process
# group (a closed terminal): status 128 + N, no port written once it has
# ended, the device left idle. Each runs in a session of its own, with
# INT and QUIT at their defaults (a background job of a script starts
# with them ignored, which no trap can undo).
while IFS='|' read -r name args signal number target started idle; do
    fresh
    head -c 3000 /dev/zero | tr '\0' x >"$FAKE/long"
    echo 216 >"$FAKE/read-889" && echo 96 >"$FAKE/read-765" && echo 3 >"$FAKE/read-763" && echo 51 >"$FAKE/read-97"
    setsid env --default-signal=INT,QUIT $shell "$examples/$name" $args <"$FAKE/long" >"$FAKE/out" 2>"$FAKE/err" &
    pid=$!
    await grep -q "^$started$" "$FAKE/log"
    sleep 0.2
    if [ "$target" = group ]; then /bin/kill -s "$signal" -- -$pid; else kill -s "$signal" $pid; fi
    wait $pid
    status=$?
    ended=$(wc -l <"$FAKE/log")
    sleep 1.5
    want=$((number + 128))
    check "$name ended by SIG$signal to its $target: status $want, then no port written, the device idle" \
        '[ $status = $want ] && [ "$(wc -l <"$FAKE/log")" = $ended ] && [ "$(tail -n 1 "$FAKE/log")" = "$idle" ]'
done <<CASES
$midway
CASES

finish
