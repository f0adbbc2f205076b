# SPDX-License-Identifier: ISC
# The example scripts doing their jobs on emulated hardware. What reaches the
# printer and the second serial port is checked on the host, from the files
# QEMU wrote; the clock against the kernel's own RTC driver; every port
# write from QEMU's record (boot-vm --check-writes): a job writes only its
# device's registers, a rejected option or operand and a refusal nothing;
# the speaker's tones from QEMU's recording of it.
# No plan first: summary counts the cases at the end, a line that a guest
# stopped early never prints, and boot-vm fails a script without a plan.
. /guest-lib.sh
. /examples.sh
printf 'Hello, printer!\nSecond line.\n' >/tmp/text

traced 888-890 "lpt-print FILE" /examples/lpt-print /tmp/text; expect "lpt-print prints a file as root" 0
traced 760-767 "serial-send" /examples/serial-send -s 9600 Hello over the serial line
expect "serial-send sends as root" 0

# The kernel's RTC read just before and just after: however slowly the
# emulated guest runs, the reading must lie between them.
before=$(cat /sys/class/rtc/rtc0/since_epoch)
traced 112-112 "rtc-read" /examples/rtc-read
after=$(cat /sys/class/rtc/rtc0/since_epoch)
clock=$(cat /tmp/out)
seconds=$(date -u -D '%Y-%m-%dT%H:%M:%S' -d "$clock" +%s 2>/dev/null)
if [ "$status" = 0 ] && [ -n "$seconds" ] && [ "$seconds" -ge "$before" ] && [ "$seconds" -le "$after" ]; then
    ok "rtc-read says $clock, the kernel's RTC $before to $after"
else
    fail "rtc-read: status $status, '$clock' ($seconds), the kernel's RTC $before to $after, $(cat /tmp/err)"
fi

run ioport 112 72 && run ioport 113 171
traced 112-112 "cmos-dump" /examples/cmos-dump
[ "$status" = 0 ] && [ "$(wc -l </tmp/out)" = 9 ] && [ "$(awk '/^40:/ { print $10 }' /tmp/out)" = ab ] &&
    ok "cmos-dump shows cell 72 as ab" || fail "cmos-dump: status $status, $(cat /tmp/out /tmp/err)"

# Rejected before the first port call: a usage error, and no write at all.
while read -r name args; do
    traced none "$name $args" "/examples/$name" $args </tmp/text
    [ "$status" = 2 ] && [ ! -s /tmp/out ] && grep -q "^usage: $name " /tmp/err &&
        ok "$name $args: a usage error" || fail "$name $args: status $status, $(cat /tmp/out /tmp/err)"
done <<'CASES'
lpt-print -p lpt1
lpt-print -p 0x378
lpt-print -t soon
serial-send -p COM2
serial-send -p 1020
serial-send -s 7
rtc-read now
cmos-dump -v
CASES
traced none "lpt-print with a missing file" /examples/lpt-print /tmp/text /tmp/none
expect "lpt-print names a missing file" 1 "lpt-print: cannot read /tmp/none"

# Every example of the table, as a user without access, with the operands
# its row gives: it stops at its first port, which it names, and writes
# nothing (which port comes first is the host's check of each example).
rows=$(example_rows /examples/table)
[ -n "$rows" ] && ok "the examples' table has rows" || fail "the examples' table has no rows: $(cat /examples/table)"
while IFS='|' read -r name lock args ports what; do
    traced none "$name as user" as_user "/examples/$name" $args </tmp/text
    port=$(sed -n 's/^.*: port \([0-9]*\): access refused .*/\1/p' /tmp/err)
    expect "$name as user stops at its first port, $port" 1 "$name: port $port: access refused (ioport-why $port tells why)"
done <<ROWS
$rows
ROWS
run ioport 112 72 && run ioport 113; expect "the refused examples left CMOS cell 72 alone" 171
# pc-beep: the host measures the tones QEMU recorded from the speaker. A
# 10-second tone is ended after one; the host finds it about a second long.
traced 66,67,97 "pc-beep -f 1000" /examples/pc-beep -f 1000 -l 300; expect "pc-beep sounds 1000 Hz" 0
traced 66,67,97 "pc-beep -f 2000" /examples/pc-beep -f 2000 -l 200 -r 2 -d 300
expect "pc-beep sounds 2000 Hz twice" 0
traced none "pc-beep -f 18" /examples/pc-beep -f 18
[ "$status" = 2 ] && grep -q "^usage: pc-beep " /tmp/err && ok "pc-beep -f 18: too low for the timer" ||
    fail "pc-beep -f 18: status $status, $(cat /tmp/err)"
/examples/pc-beep -f 500 -l 10000 &
pid=$!
sleep 1
kill -TERM $pid
wait $pid
status=$?
gate=$(($(port_via_dev 97) & 3))
[ $status = 143 ] && [ $gate = 0 ] && ok "pc-beep ended by SIGTERM: status 143, speaker off" ||
    fail "pc-beep ended by SIGTERM: status $status, port 97's gate and data bits $gate"

# lpt-pins against the data register, read back through /dev/port.
# data_register CASE WANT: the register holds WANT after CASE.
data_register() {
    data=$(port_via_dev 888)
    [ "$data" = "$2" ] && ok "$1: data register $2" || fail "$1: data register $data, want $2"
}
write_via_dev 888 90
traced 888:219 "lpt-pins set 0 7" /examples/lpt-pins set 0 7; expect "lpt-pins set 0 7" 0
data_register "lpt-pins set 0 7 over 90: D0 and D7 set, the rest kept" 219
traced 888:201 "lpt-pins clear 1 4" /examples/lpt-pins clear 1 4; expect "lpt-pins clear 1 4" 0
data_register "lpt-pins clear 1 4: D1 and D4 cleared, the rest kept" 201
traced none "lpt-pins show" /examples/lpt-pins show
[ "$status" = 0 ] && [ "$(sed -n '1p;2p;4p;8p' /tmp/out | tr '\n' ' ')" = "D0 (pin 2) high D1 (pin 3) low D3 (pin 5) high D7 (pin 9) high " ] &&
    [ "$(wc -l </tmp/out)" = 13 ] && ok "lpt-pins show: the data lines as written" ||
    fail "lpt-pins show: status $status, $(cat /tmp/out /tmp/err)"
for args in "set 8" "toggle 1" "clear" "-p 1022 show" "show 1"; do
    traced none "lpt-pins $args" /examples/lpt-pins $args
    [ "$status" = 2 ] && grep -q "^usage: lpt-pins " /tmp/err && ok "lpt-pins $args: a usage error" ||
        fail "lpt-pins $args: status $status, $(cat /tmp/err)"
done
data_register "the rejected calls of lpt-pins left the data register alone" 201

# The same printer once more, from standard input, for the host to count.
traced 888-890 "lpt-print <FILE" /examples/lpt-print </tmp/text; expect "lpt-print prints standard input" 0

# Jobs ended midway, by TERM, INT or QUIT to the script or HUP to its
# process group (a closed terminal): nothing written once it has ended, the
# device idle. A background job of busybox sh starts with INT and QUIT
# ignored, which no trap can undo: with_signals gives them back their
# default first. What they printed or sent before is all "x", which the
# host allows after the jobs above.
head -c 3000 /dev/zero | tr '\0' x >/tmp/long
registers() { echo "$(port_via_dev 761) $(port_via_dev 763) $(port_via_dev 764)"; }
for case in lpt-print:TERM:143 lpt-print:HUP:129 lpt-print:INT:130 serial-send:TERM:143 serial-send:HUP:129 \
    serial-send:QUIT:131; do
    name=${case%%:*} signal=${case#*:} want=${case##*:}
    signal=${signal%:*}
    uart=$(registers)
    rm -f /tmp/group /tmp/status
    if [ "$signal" = HUP ]; then
        # In a session of its own, under a shell that outlives the HUP (a
        # handler, not an ignore, which the job would inherit) to tell its
        # status. busybox setsid forks: the job is not our child.
        setsid sh -c 'trap : HUP; "$0" </tmp/long >/dev/null 2>/tmp/err & job=$!; echo $$ >/tmp/group
            wait $job; s=$?; while [ $s -gt 128 ] && kill -0 $job 2>/dev/null; do wait $job; s=$?; done
            echo $s >/tmp/status' "/examples/$name" &
        sleep 2
        kill -HUP -"$(cat /tmp/group)"
        n=0
        while [ ! -s /tmp/status ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
        ended=$(cat /tmp/status)
    else
        with_signals --default 2,3 - - - "/examples/$name" </tmp/long >/dev/null 2>/tmp/err &
        pid=$!
        sleep 2
        kill -"$signal" "$pid"
        wait "$pid"
        ended=$?
    fi
    traced none "nothing after $name ended by SIG$signal" sleep 2
    if [ "$name" = lpt-print ]; then
        idle=$(($(port_via_dev 890) & 5)) want_idle=4 # strobe released, init high
    else
        idle=$(registers) want_idle=$uart # as found, the divisor latch off
    fi
    [ "$ended" = "$want" ] && [ "$idle" = "$want_idle" ] &&
        ok "$name ended by SIG$signal: status $want, the device idle" ||
        fail "$name ended by SIG$signal: status $ended, registers $idle (want $want_idle), $(cat /tmp/err)"
done

# One job per device, through a real lock: while another job holds 112's,
# cmos-dump -w 1 waits a second, gives up and writes nothing.
(exec 9>>/run/ioport/ioport-112.lock && flock -n 9 && sleep 4) &
sleep 0.5
traced none "cmos-dump while another job holds 112" /examples/cmos-dump -w 1
expect "cmos-dump -w 1 gives up on a lock another job holds" 1 \
    "cmos-dump: port 112 is in use by another job (lock /run/ioport/ioport-112.lock)"
wait
summary
