# Helpers for the guest scripts (busybox sh, as root, inside the VM).

digits=$(cat /etc/address-digits)
passed=0
failed=0

# As an unprivileged user (uid 1000: no capability at all).
grep -q '^user:' /etc/passwd 2>/dev/null || {
    echo 'root:x:0:0:root:/:/bin/sh' >/etc/passwd
    echo 'user:x:1000:1000:user:/tmp:/bin/sh' >>/etc/passwd
    echo 'root:x:0:' >/etc/group
    echo 'user:x:1000:' >>/etc/group
}
as_user() { su -s /bin/sh user -c 'exec "$0" "$@"' "$@"; }

# run COMMAND...: runs it, leaving its status in $status and its output in
# /tmp/out and /tmp/err.
run() {
    "$@" >/tmp/out 2>/tmp/err
    status=$?
}

ok() { passed=$((passed + 1)); echo "ok - $*"; }
fail() { failed=$((failed + 1)); echo "FAIL - $*"; }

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

# expect_report NAME NUMBER: the last run ended with run-time error NUMBER
# and a well-formed report, and wrote nothing to standard output.
expect_report() {
    name=$1 number=$2
    first=$(sed -n 1p /tmp/err)
    address=${first##*\$}
    lines=$(wc -l </tmp/err)
    bad=$(sed '1d;$d' /tmp/err | grep -cvE "^  \\\$[0-9A-F]{$digits}\$")
    if [ "$status" = "$number" ] && [ ! -s /tmp/out ] &&
        echo "$first" | grep -qE "^Runtime error $number at \\\$[0-9A-F]{$digits}\$" &&
        [ "$(sed -n 2p /tmp/err)" = "  \$$address" ] && [ "$(tail -n 1 /tmp/err)" = "" ] &&
        [ "$lines" -ge 3 ] && [ "$bad" = 0 ]; then
        ok "$name"
    else
        fail "$name: status $status (want $number), report: $(cat /tmp/err)"
    fi
}

# port_via_dev N: the byte at port N as the kernel's /dev/port reads it.
port_via_dev() { dd if=/dev/port bs=1 skip="$1" count=1 2>/dev/null | od -An -tu1 | tr -d ' '; }

# write_via_dev N BYTE: writes BYTE to port N through /dev/port.
write_via_dev() { printf "\\$(printf %o "$2")" | dd of=/dev/port bs=1 seek="$1" count=1 2>/dev/null; }

summary() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
