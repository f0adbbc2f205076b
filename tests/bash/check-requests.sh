#!/bin/sh
# SPDX-License-Identifier: ISC
# What each form asks of the kernel and gives back, strace (or a seccomp
# filter) answering ioperm in the kernel's place, and whether the shell or a
# child asks: a give-back refused, calls in a row, a grant not honoured,
# and another loadable changing the shell's access between calls.
# Run it alone: ctest --preset tests -R '^bash_builtin\.requests$' -V
# Usage: check-requests.sh BUILTIN IOPERM_ANSWERS PORTGRANT WITH_SIGNALS SENT_AT_PORT [ASAN_RUNTIME]
. "$(dirname "$0")/builtin-lib.sh"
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

# In one shell: several calls at the same port, each tried as the shell
# stands and, when refused, asked for and given back again; nothing is
# remembered from one call to the next.
tracer="strace -f -qq -o $trace -e trace=ioperm -e inject=ioperm:retval=0"
limit setpriv $drop --inh-caps=-sys_rawio $tracer $shell -c 'enable -f "$0" ioport || exit 99; echo $$
    ioport 888 7; a=$?; ioport 888 7; b=$?; ioport 888; echo "$a $b $? and on"' "$builtin" >"$err.out" 2>"$err"
pair="shell ioperm(0x378, 0x1, 1);shell ioperm(0x378, 0x1, 0)"
check "three calls at 888, ioperm answered 0: each asks and gives back" \
    '[ "$(requests "$err.out")" = "$pair;$pair;$pair" ]'
check "three calls at 888, ioperm answered 0: 216 each, the shell lives on" \
    '[ "$(sed -n 2p "$err.out")" = "216 216 216 and on" ] && [ "$(grep -Ec "$granted_not_honoured" "$err")" = 3 ]'


# A grant accepted but not honoured, in a row: 216 and the line each time.
out=$(in_shell $ignored -- 'for i in 1 2 3 4 5; do ioport 888 7; printf "%s " $?; ioport 888; printf "%s " $?; done')
check "ten refusals in a row, ioperm answered 0 without effect: 216 each, the shell lives" \
    '[ "$out" = "216 216 216 216 216 216 216 216 216 216 status 0" ] &&
     [ "$(grep -Ec "$granted_not_honoured" "$err")" = 10 ]'

# Another loadable that asks for and gives back the port between calls is
# neither followed into a crash nor undone: every call still asks for itself.
tracer="strace -f -qq -o $trace -e trace=ioperm -e inject=ioperm:retval=0"
out=$(in_shell $tracer -- 'portgrant 888 1; ioport 888 7; printf "%s " $?; portgrant 888 0; ioport 888; printf "%s " $?
    portgrant 888 1; ioport 888 9; echo $?')
check "portgrant between calls: 216 each, the shell lives" '[ "$out" = "216 216 216
status 0" ]'
check "portgrant between calls: the trace, portgrant's requests and the builtin's own" \
    '[ "$(awk "/ioperm\\(/ { sub(/ +=.*/, \"\"); print \$2, \$3, \$4 }" "$trace" | paste -sd ";" -)" = \
       "ioperm(0x378, 0x1, 1);ioperm(0x378, 0x1, 1);ioperm(0x378, 0x1, 0);ioperm(0x378, 0x1, 0);ioperm(0x378, 0x1, 1);ioperm(0x378, 0x1, 0);ioperm(0x378, 0x1, 1);ioperm(0x378, 0x1, 1);ioperm(0x378, 0x1, 0)" ]'
finish
