#!/bin/sh
# SPDX-License-Identifier: ISC
# The bash builtin on this host, loaded into bash without the right to
# change port access: every form ends with the executable's status and
# message, and the shell lives on after each. A refusal's reason is the
# host kernel's own (EPERM, or ENOSYS where ioperm is not built in). Then
# strace answers ioperm in the kernel's place, and the trace shows what each
# form asks for and gives back, and whether the shell or a child asks. Last,
# what the shell lives through: refusals in a row, its signal state, signals
# sent while the builtin works, and another loadable changing its access.
# With ASAN_RUNTIME, BUILTIN is a build under AddressSanitizer and bash
# preloads its runtime.
# Usage: check-builtin.sh BUILTIN IOPERM_IGNORED PORTGRANT WITH_SIGNALS SENT_AT_PORT [ASAN_RUNTIME]
builtin=$1 ignored=$2 portgrant=$3 with_signals=$4 sent_at_port=$5 asan=${6:-}
. "$(dirname "$0")/../lib/tap.sh"
err=$(mktemp) && trace=$(mktemp) || exit 1
trap 'rm -f "$err" "$trace"' EXIT
# In a shell that has loaded it, run as TRACER says (nothing, or strace):
# the shell's PID, then the status and whether the shell went on.
# An ordinary user (a package build) may not shrink the bounding set;
# without new privileges, no file's capability hands it the right either.
drop=--bounding-set=-sys_rawio
[ "$(id -u)" = 0 ] || drop=--no-new-privs
# The shell that loads it (the sanitizer's own SIGSEGV handler would stand
# where the shell's is; bash's own leaks are not the builtin's).
shell=bash
[ -z "$asan" ] || shell="env LD_PRELOAD=$asan ASAN_OPTIONS=detect_leaks=0:handle_segv=0 bash"
# Every shell runs under a time limit of its own: a builtin that spins (on
# its own SIGSEGV, say) fails its case with a line that says so, at once.
limit() {
    timeout -k 5 30 "$@"
    set -- $?
    [ "$1" != 124 ] || echo "timed out after 30 s"
    return "$1"
}
call() {
    limit setpriv $drop --inh-caps=-sys_rawio $tracer \
        $shell -c 'enable -f "$0" ioport || exit 99; echo $$; ioport "$@"; echo "$? and on"' "$builtin" "$@" 2>"$err"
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

# in_shell [WRAPPER...] -- SCRIPT: runs SCRIPT in a bash that has loaded the
# builtin (and portgrant), started through the wrappers; prints what it
# prints, then "status N" for how the shell ended (128+N for signal N).
# Its state reads the shell's own signal state in one pass: read alone
# seeks back after each line, and /proc makes the file anew at each seek,
# so lines shift when a figure before them changes length.
# await_file FILE: until it holds something, at most 10 seconds.
await_file() {
    tries=0
    until [ -s "$1" ] || [ $tries -ge 200 ]; do sleep 0.05; tries=$((tries + 1)); done
}
in_shell() {
    wrappers=
    while [ "$1" != -- ]; do wrappers="$wrappers $1"; shift; done
    shift
    limit $wrappers $shell -c 'enable -f "$0" ioport && enable -f "$1" portgrant || exit 99
        state() { local line lines; STATE=
            mapfile -t lines </proc/$$/status
            for line in "${lines[@]}"; do
                case $line in SigBlk:*|SigIgn:*|SigCgt:*|SigPnd:*|ShdPnd:*) STATE="$STATE${line%%[[:space:]]*}${line##*[[:space:]]} ";; esac
            done; }
        '"$1" "$builtin" "$portgrant" 2>"$err"
    echo "status $?"
}

# The shell's signal state (blocked, ignored, caught, pending) is the same
# after every form as before it: a refusal, a read, a write, the probe and a
# bad argument; with SIGSEGV trapped, ignored, or blocked and pending.
forms='state; before=$STATE
    for form in "" "888" "888 7" "x" "888 256" "1023 0"; do
        ioport $form; state; [ "$STATE" = "$before" ] || echo "ioport $form: $before-> $STATE"
    done'
while IFS='|' read -r name wrapper setup; do
    out=$(in_shell $wrapper -- "$setup; $forms")
    check "signal state kept by every form, $name" '[ "$out" = "status 0" ]'
done <<CASES
as bash leaves it||:
SIGSEGV trapped||trap "echo trapped" SEGV
SIGSEGV ignored||trap "" SEGV
SIGSEGV blocked and pending|$with_signals 11 11 -|:
SIGSEGV blocked and pending, ioperm answered 0|$with_signals 11 11 - $ignored|:
SIGSEGV blocked and pending for the thread and the process|$with_signals 11 11,p11 -|:
SIGSEGV blocked and pending for both, ioperm answered 0|$with_signals 11 11,p11 - $ignored|:
SIGPIPE blocked and pending (the lines' writes block their own)|$with_signals 13 13 -|:
SIGXFSZ blocked and pending|$with_signals 25 25 -|:
CASES
out=$(in_shell $with_signals 11 11 - -- 'state; echo "$STATE"')
check "the check above sees SIGSEGV blocked and pending (SigBlk and SigPnd 0x400)" \
    'printf "%s\n" "$out" | grep -q "SigPnd:0000000000000400 .*SigBlk:0000000000000400 "'
out=$(in_shell $with_signals 11 11,p11 - -- 'state; echo "$STATE"')
check "and pending for the process too (ShdPnd 0x400)" \
    'printf "%s\n" "$out" | grep -q "SigPnd:0000000000000400 ShdPnd:0000000000000400 .*SigBlk:0000000000000400 "'

# A trapped signal that interrupts the line's write (bash's traps do not
# restart it) costs no byte of it: the line waits in a full pipe, whose
# reader drains it only after the signal came.
out=$(limit setpriv $drop --inh-caps=-sys_rawio $shell -c 'enable -f "$0" ioport || exit 99
    trap : USR1; printf "%65535s\n" "" >&2; (sleep 0.5; kill -USR1 $$) &
    ioport 888; echo "$? and on" >&2' "$builtin" 2>&1 >/dev/null | { sleep 2; cat; } | tail -n 2)
check "a line whose write a trapped signal interrupts comes whole, the shell lives on" \
    'printf "%s\n" "$out" | sed -n 1p | grep -Eq "$refused" && [ "$(printf "%s\n" "$out" | sed -n 2p)" = "216 and on" ]'

# After any call, a SIGSEGV reaches the shell as without the builtin: it
# ends the shell (status 139), not a handler of the builtin's.
while IFS='|' read -r wrapper form; do
    out=$(in_shell timeout 20 $wrapper -- "ioport $form; kill -SEGV \$\$; echo after")
    check "kill -SEGV after ioport $form${wrapper:+ (ioperm answered 0)}: the shell ends by SIGSEGV" \
        '[ "$out" = "status 139" ]'
done <<CASES
|888
|888 7
$ignored|888 7
|
|888 x
CASES

# A SIGSEGV sent (SI_USER) at the very port instruction, while the guard is
# in: the builtin holds it, the instruction refaults and is refused, and
# the signal goes back to the shell, which ends by it; never taken for the
# refusal.
out=$(limit setpriv $drop --inh-caps=-sys_rawio $sent_at_port $shell -c \
    'enable -f "$0" ioport || exit 99; ioport 888 7; echo "$? and on"' "$builtin" 2>"$err"; echo "status $?")
check "a SIGSEGV sent at the port instruction itself ends the shell (139), never taken for the refusal" \
    '[ "$out" = "status 139" ]'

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

# The probe through a storm of trapped signals: bash's trap handlers
# interrupt the wait for the probe's child. Every answer is right (0, as
# ioperm is answered so), and no child is left behind. A USR1 the dying
# storm still sends ends bash's wait early, so the shell waits until the
# storm is gone before it counts its children.
out=$(in_shell $ignored -- 'trap : USR1
    (while kill -USR1 $$ 2>/dev/null; do :; done) & storm=$!
    wrong=0; for i in $(seq 300); do ioport || wrong=$((wrong + 1)); done
    kill $storm; while kill -0 $storm 2>/dev/null; do wait $storm 2>/dev/null; done
    read -r children </proc/$$/task/$$/children; echo "$wrong wrong, children: ${children:-none}"')
[ "$out" = "0 wrong, children: none
status 0" ] && ok "300 probes under a storm of trapped USR1: every answer 0, no child left" ||
    fail "300 probes under a storm of trapped USR1: every answer 0, no child left:" $out

# SIGSEGV sent by kill at random moments while the shell calls the builtin
# at a refused port: the shell ends by it (139), and never holds access it
# asked for at its end (every request given back in the trace). The sender
# is this script, outside the trace: a traced sender on a busy processor
# can wait on strace for longer than the round lasts, behind the shell's
# stream of stops. A SIGSEGV sent in the instant between the processor's
# refusal and its delivery merges with the kernel's own (one SIGSEGV is all
# it keeps pending) and is taken for the refusal, as the kernel leaves no
# trace of it: a shell still running 3 seconds later is sent another, at
# most twice. A builtin that lost sent signals would outlive all three.
for round in 1 2 3 4 5 6 7 8; do
    tracer="strace -f -qq -o $trace -e trace=ioperm -e inject=ioperm:retval=0"
    rm -f "$err.pid"
    in_shell timeout 20 $tracer -- 'echo $$ >"'"$err.pid"'"; while :; do ioport 888 7; done 2>/dev/null' >"$err.out" &
    runner=$!
    await_file "$err.pid"
    sleep "0.$(($$ % 7 + round))"
    for send in 1 2 3; do
        kill -SEGV "$(cat "$err.pid")" 2>/dev/null
        for _ in $(seq 30); do kill -0 $runner 2>/dev/null && sleep 0.1; done
        kill -0 $runner 2>/dev/null || break
        echo "# round $round: the shell outlived send $send (merged with a refusal?); sending again"
    done
    wait $runner
    check "kill -SEGV at a random moment, round $round: the shell ends by SIGSEGV, every request given back ($(cat "$err.out"))" \
        '[ "$(cat "$err.out")" = "status 139" ] &&
         [ "$(grep -c "ioperm(0x378, 0x1, 1" "$trace")" = "$(grep -c "ioperm(0x378, 0x1, 0" "$trace")" ]'
done
rm -f "$err.out" "$err.pid"

# --help as bash's own builtins answer it: usage and help, status 2.
help=$($shell -c 'enable -f "$0" ioport && ioport --help; echo "status $?"' "$builtin" 2>&1)
check "ioport --help: the usage, the help, status 2" \
    'printf "%s\n" "$help" | sed -n 1p | grep -qx "ioport: ioport \[PORT \[BYTE\]\]" &&
     printf "%s\n" "$help" | grep -q "Arguments after the second are ignored" &&
     [ "$(printf "%s\n" "$help" | tail -1)" = "status 2" ]'
check "help ioport gives its usage" '$shell -c "enable -f \"$builtin\" ioport && help ioport" | grep -q "^ioport: ioport \[PORT \[BYTE\]\]$"'
check "type ioport: a shell builtin" '[ "$($shell -c "enable -f \"$builtin\" ioport && type -t ioport")" = builtin ]'
finish
