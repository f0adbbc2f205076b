#!/bin/sh
# SPDX-License-Identifier: ISC
# The bash builtin on this host, loaded into bash without the right to
# change port access: every form ends with the executable's status and
# message, and the shell lives on after each. A refusal's reason is the
# host kernel's own (EPERM, or ENOSYS where ioperm is not built in).
# Usage: check-builtin.sh BUILTIN
builtin=$1
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }
err=$(mktemp) || exit 1
trap 'rm -f "$err"' EXIT
# In a shell that has loaded it: the status, then whether the shell went on.
call() {
    setpriv --bounding-set=-sys_rawio --inh-caps=-sys_rawio \
        bash -c 'enable -f "$0" ioport || exit 99; ioport "$@"; echo "$? and on"' "$builtin" "$@" 2>"$err"
}
refused="^ioport: port 888: access refused \(.+\)$"
while IFS='|' read -r args status message; do
    eval "set -- $args"
    out=$(call "$@")
    check "ioport $args: status $status, the shell lives on" '[ "$out" = "$status and on" ]'
    check "ioport $args: standard error ${message:-empty}" \
        'if [ -z "$message" ]; then [ ! -s "$err" ]; else [ "$(wc -l <"$err")" = 1 ] && grep -Eq "$message" "$err"; fi'
done <<CASES
|1|
888|216|$refused
888 12|216|$refused
888 12 'a third'|216|$refused
''|2|^ioport: invalid port number \(expected 0 to 1023\)$
x|2|^ioport: invalid port number \(expected 0 to 1023\)$
1024|2|^ioport: port number too large \(expected 0 to 1023\)$
99999999999999999999|2|^ioport: port number too large \(expected 0 to 1023\)$
888 -1|2|^ioport: invalid byte value \(expected 0 to 255\)$
888 256|2|^ioport: byte value too large \(expected 0 to 255\)$
CASES
check "help ioport gives its usage" 'bash -c "enable -f \"$builtin\" ioport && help ioport" | grep -q "^ioport: ioport \[PORT \[BYTE\]\]$"'
check "type ioport: a shell builtin" '[ "$(bash -c "enable -f \"$builtin\" ioport && type -t ioport")" = builtin ]'
exit $fail
