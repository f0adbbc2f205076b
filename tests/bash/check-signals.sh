#!/bin/sh
# SPDX-License-Identifier: ISC
# What the shell lives through: its signal state after every form, a line
# a trapped signal interrupts, a SIGSEGV after any call, one sent at the
# port instruction or at random moments, and a storm of trapped signals
# around the probe.
# Run it alone: ctest --preset tests -R '^bash_builtin\.signals$' -V
# Usage: check-signals.sh BUILTIN IOPERM_ANSWERS PORTGRANT WITH_SIGNALS SENT_AT_PORT [ASAN_RUNTIME]
. "$(dirname "$0")/builtin-lib.sh"
# The shell's signal state (blocked, ignored, caught, pending) is the same
# after every form as before it: a refusal, a read, a write, the probe and a
# bad argument; with SIGSEGV trapped, ignored, or blocked and pending.
forms='signal_state; before=$STATE
    for form in "" "888" "888 7" "x" "888 256" "1023 0"; do
        ioport $form; signal_state; [ "$STATE" = "$before" ] || echo "ioport $form: $before-> $STATE"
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
out=$(in_shell $with_signals 11 11 - -- 'signal_state; echo "$STATE"')
check "the check above sees SIGSEGV blocked and pending (SigBlk and SigPnd 0x400)" \
    'printf "%s\n" "$out" | grep -q "SigPnd:0000000000000400 .*SigBlk:0000000000000400 "'
out=$(in_shell $with_signals 11 11,p11 - -- 'signal_state; echo "$STATE"')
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
finish
