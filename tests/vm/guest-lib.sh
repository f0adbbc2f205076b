# SPDX-License-Identifier: ISC
# Helpers for the guest scripts (busybox sh, as root, inside the VM).

. /tap.sh
. /expect.sh
digits=$(digits_of /bin/ioport)

# As an unprivileged user (uid 1000: no capability at all).
grep -q '^user:' /etc/passwd 2>/dev/null || {
    echo 'root:x:0:0:root:/:/bin/sh' >/etc/passwd
    echo 'user:x:1000:1000:user:/tmp:/bin/sh' >>/etc/passwd
    echo 'other:x:1001:1001:other:/tmp:/bin/sh' >>/etc/passwd
    echo 'root:x:0:' >/etc/group
    echo 'user:x:1000:' >>/etc/group
    echo 'other:x:1001:' >>/etc/group
}
as_user() { su -s /bin/sh -c 'exec "$0" "$@"' -- user "$@"; }
# As another unprivileged user, who is never given access.
as_other() { su -s /bin/sh -c 'exec "$0" "$@"' -- other "$@"; }

# signal_when_ready SIGNAL COMMAND...: runs the command (which writes "ready"
# once it waits), sends it the signal, and leaves its status and output as
# run does. A command that outlives the signal is killed after 10 seconds.
signal_when_ready() {
    send=$1
    shift
    : >/tmp/ready
    "$@" >/tmp/ready 2>/tmp/err &
    pid=$!
    while [ ! -s /tmp/ready ]; do sleep 0.05; done
    kill -"$send" "$pid"
    (sleep 10; kill -KILL "$pid" 2>/dev/null) &
    watchdog=$!
    wait "$pid"
    status=$?
    kill "$watchdog" 2>/dev/null
    : >/tmp/out
}

# port_via_dev N: the byte at port N as the kernel's /dev/port reads it.
port_via_dev() { dd if=/dev/port bs=1 skip="$1" count=1 2>/dev/null | od -An -tu1 | tr -d ' '; }

# write_via_dev N BYTE: writes BYTE to port N through /dev/port.
write_via_dev() { printf "\\$(printf %o "$2")" | dd of=/dev/port bs=1 seek="$1" count=1 2>/dev/null; }

# traced RULE NAME COMMAND...: runs the command as run does, between two
# writes to port 928, where no device is. With boot-vm --check-writes the
# host then holds the port writes QEMU saw between them to RULE: "none",
# "PORT:BYTE" (exactly that one write; several joined by + in their order),
# or ports and ranges such as "66,67,97" or "888-890" (some writes, all to
# those ports).
traces=0
traced() {
    traces=$((traces + 1))
    echo "@@@ writes $traces $1 $2"
    shift 2
    write_via_dev 928 $((traces % 256))
    run "$@"
    write_via_dev 928 $((traces % 256))
}

summary() {
    echo "# $((tap_count - tap_failed)) passed, $tap_failed failed"
    finish
}
