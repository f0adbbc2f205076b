# SPDX-License-Identifier: ISC
# The example scripts doing their jobs on emulated hardware. What reaches the
# printer and the second serial port is checked on the host, from the files
# QEMU wrote; the clock against the kernel's own RTC driver. As an ordinary
# user each example stops at its first refused call, and sends nothing.
. /guest-lib.sh
plan 10
printf 'Hello, printer!\nSecond line.\n' >/tmp/text

run /examples/lpt-print </tmp/text; expect "lpt-print prints as root" 0
run /examples/serial-send -s 9600 Hello over the serial line; expect "serial-send sends as root" 0

run /examples/rtc-read
clock=$(cat /tmp/out)
rtc=$(cat /sys/class/rtc/rtc0/since_epoch)
seconds=$(date -u -D '%Y-%m-%dT%H:%M:%S' -d "$clock" +%s 2>/dev/null)
if [ "$status" = 0 ] && [ -n "$seconds" ] && [ $((seconds - rtc)) -le 2 ] && [ $((rtc - seconds)) -le 2 ]; then
    ok "rtc-read says $clock, the kernel's RTC $rtc: within 2 seconds"
else
    fail "rtc-read: status $status, '$clock' ($seconds), the kernel's RTC $rtc, $(cat /tmp/err)"
fi

run ioport 112 72 && run ioport 113 171
run /examples/cmos-dump
[ "$status" = 0 ] && [ "$(wc -l </tmp/out)" = 9 ] && [ "$(awk '/^40:/ { print $10 }' /tmp/out)" = ab ] &&
    ok "cmos-dump shows cell 72 as ab" || fail "cmos-dump: status $status, $(cat /tmp/out /tmp/err)"

refused="access refused (run as root, or see ioport(1))"
for case in "lpt-print:890" "serial-send:761" "rtc-read:112" "cmos-dump:112"; do
    name=${case%:*} port=${case#*:}
    as_user "/examples/$name" </tmp/text >/tmp/out 2>/tmp/err
    status=$?
    [ "$status" = 1 ] && [ "$(cat /tmp/err)" = "$name: port $port: $refused" ] && [ ! -s /tmp/out ] &&
        ok "$name as user stops at port $port" ||
        fail "$name as user: status $status, $(cat /tmp/out /tmp/err)"
done
run ioport 112 72 && run ioport 113; expect "the refused examples left CMOS cell 72 alone" 171
# The same printer and serial line once more, for the host to count.
run /examples/lpt-print </tmp/text; expect "lpt-print prints again" 0
summary
