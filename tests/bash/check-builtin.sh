#!/bin/sh
# SPDX-License-Identifier: ISC
# The bash builtin on this host, loaded into bash without the right to
# change port access: every form ends with the executable's status and
# message, and the shell lives on after each. A refusal's reason is the
# host kernel's own (EPERM, or ENOSYS where ioperm is not built in). Then
# strace answers ioperm in the kernel's place, and the trace shows what each
# form asks for and gives back, and whether the shell or a child asks.
# Usage: check-builtin.sh BUILTIN
builtin=$1
. "$(dirname "$0")/../lib/tap.sh"
err=$(mktemp) && trace=$(mktemp) || exit 1
trap 'rm -f "$err" "$trace"' EXIT
# In a shell that has loaded it, run as TRACER says (nothing, or strace):
# the shell's PID, then the status and whether the shell went on.
# An ordinary user (a package build) may not shrink the bounding set;
# without new privileges, no file's capability hands it the right either.
drop=--bounding-set=-sys_rawio
[ "$(id -u)" = 0 ] || drop=--no-new-privs
call() {
    setpriv $drop --inh-caps=-sys_rawio $tracer \
        bash -c 'enable -f "$0" ioport || exit 99; echo $$; ioport "$@"; echo "$? and on"' "$builtin" "$@" 2>"$err"
}
# check_err MESSAGE: standard error is that one line (an extended regular
# expression), or empty.
check_err() {
    if [ -z "$1" ]; then [ ! -s "$err" ]; else [ "$(wc -l <"$err")" = 1 ] && grep -Eq "$1" "$err"; fi
}
refused="^ioport: port 888: access refused \(.+\)$"
tracer=
while IFS='|' read -r args status message; do
    eval "set -- $args"
    out=$(call "$@" | sed 1d)
    check "ioport $args: status $status, the shell lives on" '[ "$out" = "$status and on" ]'
    check "ioport $args: standard error ${message:-empty}" 'check_err "$message"'
done <<CASES
|1|
888|216|$refused
888 12|216|$refused
888 255|216|$refused
888 12 'a third'|216|$refused
''|2|^ioport: invalid port number \(expected 0 to 1023\)$
x|2|^ioport: invalid port number \(expected 0 to 1023\)$
1024|2|^ioport: port number too large \(expected 0 to 1023\)$
99999999999999999999|2|^ioport: port number too large \(expected 0 to 1023\)$
888 -1|2|^ioport: invalid byte value \(expected 0 to 255\)$
888 256|2|^ioport: byte value too large \(expected 0 to 255\)$
CASES

# strace answers every ioperm (or the first alone) as told. The kernel's
# bitmap is untouched, so a port instruction after an answered request
# still faults: the builtin must catch it and still give the access back.
# Each request as "shell" or "child" and strace's text of it.
requests() {
    shell=$(sed -n 1p "$1")
    awk -v shell="$shell" '/ioperm\(/ { sub(/ +=.*/, ""); print ($1 == shell ? "shell" : "child"), $2, $3, $4 }' "$trace" |
        paste -sd ';' -
}
granted_not_honoured="^ioport: port [0-9]+: access refused \(granted, but the processor refused the instruction\)$"
while IFS='|' read -r args answer expected status message; do
    eval "set -- $args"
    tracer="strace -f -qq -o $trace -e trace=ioperm -e inject=ioperm:$answer"
    call "$@" >"$err.out"
    check "ioport $args, ioperm answered $answer: asks for $expected" '[ "$(requests "$err.out")" = "$expected" ]'
    check "ioport $args, ioperm answered $answer: status $status" '[ "$(sed -n 2p "$err.out")" = "$status and on" ]'
    check "ioport $args, ioperm answered $answer: standard error ${message:-empty}" 'check_err "$message"'
done <<CASES
|retval=0|child ioperm(0x378, 0x3, 1)|0|
|error=EPERM|child ioperm(0x378, 0x3, 1)|1|
888|error=EPERM|shell ioperm(0x378, 0x1, 1)|216|^ioport: port 888: access refused \(Operation not permitted\)$
888|retval=0|shell ioperm(0x378, 0x1, 1);shell ioperm(0x378, 0x1, 0)|216|$granted_not_honoured
888 12|retval=0|shell ioperm(0x378, 0x1, 1);shell ioperm(0x378, 0x1, 0)|216|$granted_not_honoured
0 255|retval=0|shell ioperm(0, 0x1, 1);shell ioperm(0, 0x1, 0)|216|$granted_not_honoured
1023|retval=0|shell ioperm(0x3ff, 0x1, 1);shell ioperm(0x3ff, 0x1, 0)|216|$granted_not_honoured
888 256|retval=0||2|^ioport: byte value too large \(expected 0 to 255\)$
1024|retval=0||2|^ioport: port number too large \(expected 0 to 1023\)$
CASES
# A give-back that fails: strace answers the request alone (one answer per
# call), and a kernel without ioperm refuses the give-back. One with ioperm
# would grant it, as turning access off needs no privilege.
tracer=
if call 888 >/dev/null && grep -q "(Function not implemented)" "$err"; then
    tracer="strace -f -qq -o $trace -e trace=ioperm -e inject=ioperm:retval=0:when=1"
    call 888 12 >"$err.out"
    check "ioport 888 12, the give-back refused: status 1, and the shell lives on" \
        '[ "$(requests "$err.out")" = "shell ioperm(0x378, 0x1, 1);shell ioperm(0x378, 0x1, 0)" ] &&
         [ "$(sed -n 2p "$err.out")" = "1 and on" ]'
    check "ioport 888 12, the give-back refused: standard error says so" \
        'check_err "^ioport: port 888: access not given back; commands this shell starts inherit it \(Function not implemented\)$"'
else
    skip "the give-back refused: this host's kernel has ioperm"
fi
rm -f "$err.out"

# --help as bash's own builtins answer it: usage and help, status 2.
help=$(bash -c 'enable -f "$0" ioport && ioport --help; echo "status $?"' "$builtin" 2>&1)
check "ioport --help: the usage, the help, status 2" \
    'printf "%s\n" "$help" | sed -n 1p | grep -qx "ioport: ioport \[PORT \[BYTE\]\]" &&
     printf "%s\n" "$help" | grep -q "Arguments after the second are ignored" &&
     [ "$(printf "%s\n" "$help" | tail -1)" = "status 2" ]'
check "help ioport gives its usage" 'bash -c "enable -f \"$builtin\" ioport && help ioport" | grep -q "^ioport: ioport \[PORT \[BYTE\]\]$"'
check "type ioport: a shell builtin" '[ "$(bash -c "enable -f \"$builtin\" ioport && type -t ioport")" = builtin ]'
finish
