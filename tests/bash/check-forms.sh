#!/bin/sh
# SPDX-License-Identifier: ISC
# Every form of the builtin ends with the executable's status and message,
# and the shell lives on after each: into a pipe without a reader or past
# the file-size limit too; a probe that cannot start its process; --help,
# help and type as bash's own builtins answer them.
# Run it alone: ctest --preset tests -R '^bash_builtin\.forms$' -V
# Usage: check-forms.sh BUILTIN IOPERM_ANSWERS PORTGRANT WITH_SIGNALS SENT_AT_PORT [ASAN_RUNTIME]
. "$(dirname "$0")/builtin-lib.sh"
tracer=
while IFS='|' read -r args status message; do
    eval "set -- $args"
    out=$(call "$@" | sed 1d)
    [ "$out" = "$status and on" ] && ok "ioport $args: status $status, the shell lives on" ||
        fail "ioport $args: status $status, the shell lives on: ${out:-no word}"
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
-h|2|^ioport: usage: ioport \[PORT \[BYTE\]\]; man ioport tells more, and ioport-why PORT why a port is refused$
--version|2|^ioport: usage: ioport \[PORT \[BYTE\]\]; man ioport tells more, and ioport-why PORT why a port is refused$
-1|2|^ioport: invalid port number \(expected 0 to 1023\)$
CASES

# A line into a pipe without a reader, or past the shell's file-size limit:
# the write fails, and the shell lives on with the status (a SIGPIPE or
# SIGXFSZ would end it, with 141 or 153). The FIFO's one reader, opened
# read-write so that opening it for writing does not wait, is closed first.
# The stream is standard error for a refusal or a bad argument, standard
# output (D) for --help; the shell says it lives on through descriptor 4.
fifo=$(mktemp -u) && mkfifo "$fifo" || exit 1
while IFS='|' read -r name redirect; do
    for form in "888|216|2" "x|2|2" "--help|2|1"; do
        args=${form%%|*} want=${form#*|} want=${want%|*} stream=${form##*|}
        out=$(limit setpriv $drop --inh-caps=-sys_rawio $shell -c 'enable -f "$0" ioport || exit 99
            exec 4>&1; '"$(echo "$redirect" | sed "s/D/$stream/")"'; ioport '"$args"'; echo "$? and on" >&4' "$builtin" "$fifo" "$err")
        [ "$out" = "$want and on" ] && ok "ioport $args, its output $name: status $want, the shell lives on" ||
            fail "ioport $args, its output $name: status $want, the shell lives on: ${out:-no word, the shell ended}"
    done
done <<CASES
into a pipe without a reader|exec 3<>"\$1" D>"\$1" 3<&-
past ulimit -f 0|ulimit -f 0; exec D>"\$2"
CASES
rm -f "$fifo"

# A probe whose process cannot be started (no process left to its user):
# status 1, and one line that says so. Root is not held to the limit, so
# the shell runs as nobody, with a copy of the builtin it can read.
copy=$(mktemp -d) && chmod 755 "$copy" && cp "$builtin" "$copy/ioport" || exit 1
as_user=
[ "$(id -u)" != 0 ] || as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
out=$(limit $as_user $shell -c 'enable -f "$0" ioport || exit 99; ulimit -u 0; ioport; echo "$? and on"' \
    "$copy/ioport" 2>"$err")
check "the probe without a process to ask in: status 1, the shell lives on" '[ "$out" = "1 and on" ]'
check "and one line says why" \
    'check_err "^ioport: probe: cannot start its process \(Resource temporarily unavailable\)$"'
rm -rf "$copy"

# --help as bash's own builtins answer it: usage and help on standard
# output, status 2.
help=$($shell -c 'enable -f "$0" ioport && ioport --help; echo "status $?"' "$builtin" 2>"$err")
check "ioport --help: the usage, the help, status 2, all on standard output" \
    'printf "%s\n" "$help" | sed -n 1p | grep -qx "ioport: ioport \[PORT \[BYTE\]\]" &&
     printf "%s\n" "$help" | grep -q "Arguments after the second are ignored" &&
     [ "$(printf "%s\n" "$help" | tail -1)" = "status 2" ] && [ ! -s "$err" ]'
check "help ioport gives its usage" '$shell -c "enable -f \"$builtin\" ioport && help ioport" | grep -q "^ioport: ioport \[PORT \[BYTE\]\]$"'
check "type ioport: a shell builtin" '[ "$($shell -c "enable -f \"$builtin\" ioport && type -t ioport")" = builtin ]'
finish
