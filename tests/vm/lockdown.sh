# SPDX-License-Identifier: ISC
# A kernel locked down for integrity (what Secure Boot turns on) refuses port
# access even to root: the probe ends with 1, a read or a write with the
# run-time error report, and a bad argument is still named. Both builds.
. /guest-lib.sh
mount -t securityfs securityfs /sys/kernel/security
grep -q '\[integrity\]' /sys/kernel/security/lockdown &&
    ok "the kernel is locked down for integrity" ||
    fail "lockdown: $(cat /sys/kernel/security/lockdown)"
run /bin/ioport-why
[ "$status" = 1 ] && grep -q "^not usable: the kernel is locked down (integrity" /tmp/out &&
    ok "ioport-why names the lockdown, root's too" || fail "ioport-why: status $status, $(cat /tmp/out /tmp/err)"
for dir in /bin /second; do
    digits=$(digits_of "$dir/ioport")
    run "$dir/ioport";         expect "$dir/ioport: probe as root is refused" 1
    run "$dir/ioport" 888;     expect_report "$dir/ioport: read as root is refused" 216
    run "$dir/ioport" 888 90;  expect_report "$dir/ioport: write as root is refused" 216
    run "$dir/ioport" 888 256; expect "$dir/ioport: a bad argument is still named" 2 "$LargeByte"
done
summary
