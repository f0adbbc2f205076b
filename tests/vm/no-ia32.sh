# SPDX-License-Identifier: ISC
# A 64-bit kernel with 32-bit emulation switched off cannot start the i386
# build (/second): what a user then sees, from exec itself and from the
# shell, and that nothing reaches a port. The x86_64 build (/bin) works.
. /guest-lib.sh
run ioport 888 61
run with_signals - - - /second/ioport 888 1
[ "$status" = 127 ] && [ "$(cat /tmp/err)" = "/second/ioport: Exec format error" ] &&
    ok "exec refuses the i386 build: $(cat /tmp/err)" ||
    fail "exec of the i386 build: status $status, $(cat /tmp/err)"
sh -c '/second/ioport 888 2' >/tmp/out 2>/tmp/err
status=$?
echo "# busybox sh says, with status $status:"
sed 's/^/#   /' /tmp/err
[ "$status" = 2 ] && [ "$(cat /tmp/err)" = '/second/ioport: line 1: syntax error: unexpected "("' ] &&
    ok "busybox sh runs it as a script, which fails (status 2)" ||
    fail "busybox sh: status $status, $(cat /tmp/err)"
run ioport 888; expect "nothing reached port 888" 61
run ioport; expect "the x86_64 build's probe as root is granted" 0
summary
