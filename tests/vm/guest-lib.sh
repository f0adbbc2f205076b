# SPDX-License-Identifier: ISC
# Helpers for the guest scripts (busybox sh, as root, inside the VM).

# digits_of EXECUTABLE: hexadecimal digits in its addresses, from its ELF
# class (byte 4: 1 for 32-bit, 2 for 64-bit).
digits_of() { echo $(($(od -An -tu1 -j4 -N1 "$1") * 8)); }
digits=$(digits_of /bin/ioport)
. /tap.sh

# As an unprivileged user (uid 1000: no capability at all).
grep -q '^user:' /etc/passwd 2>/dev/null || {
    echo 'root:x:0:0:root:/:/bin/sh' >/etc/passwd
    echo 'user:x:1000:1000:user:/tmp:/bin/sh' >>/etc/passwd
    echo 'other:x:1001:1001:other:/tmp:/bin/sh' >>/etc/passwd
    echo 'root:x:0:' >/etc/group
    echo 'user:x:1000:' >>/etc/group
    echo 'other:x:1001:' >>/etc/group
}
as_user() { su -s /bin/sh user -c 'exec "$0" "$@"' "$@"; }
# As another unprivileged user, who is never given access.
as_other() { su -s /bin/sh other -c 'exec "$0" "$@"' "$@"; }

# The texts of the tool's bad-argument lines.
InvalidPort="ioport: invalid port number (expected 0 to 1023)"
LargePort="ioport: port number too large (expected 0 to 1023)"
InvalidByte="ioport: invalid byte value (expected 0 to 255)"
LargeByte="ioport: byte value too large (expected 0 to 255)"

# run COMMAND...: runs it, leaving its status in $status and its output in
# /tmp/out and /tmp/err.
run() {
    "$@" >/tmp/out 2>/tmp/err
    status=$?
}

# plan N (tap.sh): announces how many results this script will give; the
# host fails the run unless exactly that many arrive, all of them ok.

# expect NAME STATUS [STDERR]: the last run ended with STATUS, wrote nothing
# to standard output, and exactly STDERR (default: nothing) to standard error.
expect() {
    name=$1 want=$2 want_err=${3-}
    got_err=$(cat /tmp/err)
    if [ "$status" = "$want" ] && [ ! -s /tmp/out ] && [ "$got_err" = "$want_err" ]; then
        ok "$name"
    else
        fail "$name: status $status (want $want), stdout $(wc -c </tmp/out) bytes, stderr: $got_err"
    fi
}

# expect_report NAME NUMBER [CALLS]: the last run ended with run-time error
# NUMBER and a well-formed report (with CALLS call lines, when given), and
# wrote nothing to standard output.
expect_report() {
    name=$1 number=$2 calls=${3-}
    first=$(sed -n 1p /tmp/err)
    address=${first##*\$}
    lines=$(wc -l </tmp/err)
    bad=$(sed '1d;$d' /tmp/err | grep -cvE "^  \\\$[0-9A-F]{$digits}\$")
    if [ "$status" = "$number" ] && [ ! -s /tmp/out ] &&
        echo "$first" | grep -qE "^Runtime error $number at \\\$[0-9A-F]{$digits}\$" &&
        [ "$(sed -n 2p /tmp/err)" = "  \$$address" ] && [ "$(tail -n 1 /tmp/err)" = "" ] &&
        [ "$lines" -ge 3 ] && [ "$bad" = 0 ] && { [ -z "$calls" ] || [ "$lines" = $((calls + 3)) ]; }; then
        ok "$name"
    else
        fail "$name: status $status (want $number${calls:+, $calls call lines}), report: $(cat /tmp/err)"
    fi
}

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
