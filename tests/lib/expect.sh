# SPDX-License-Identifier: ISC
# The outcome of one run of the tool, judged: the guest scripts of the VMs
# and of the Debian system share these (after tap.sh), with the digits of
# the executable's addresses in $digits.

# digits_of EXECUTABLE: hexadecimal digits in its addresses, from its ELF
# class (byte 4: 1 for 32-bit, 2 for 64-bit).
digits_of() { echo $(($(od -An -tu1 -j4 -N1 "$1") * 8)); }

# The texts of the tool's bad-argument lines.
InvalidPort="ioport: invalid port number (expected 0 to 1023)"
LargePort="ioport: port number too large (expected 0 to 1023)"
InvalidByte="ioport: invalid byte value (expected 0 to 255)"
LargeByte="ioport: byte value too large (expected 0 to 255)"
Usage="ioport: usage: ioport [PORT [BYTE]]; man ioport tells more, and ioport-why PORT why a port is refused"
# advice [PORT]: the end of each of the port list's lines, the ioport-why
# command for the port asked about, or, for the probe, without one.
advice() { echo " (ioport-why ${1:+$1 }tells what to do)"; }

# run COMMAND...: runs it, leaving its status in $status and its output in
# /tmp/out and /tmp/err.
run() {
    "$@" >/tmp/out 2>/tmp/err
    status=$?
}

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
