# SPDX-License-Identifier: ISC
# What a parent hands on, on a real kernel: fault signals blocked or ignored
# at start, other signals kept as they were, and the kernel's own record of
# the fault handlers.
# Run it alone: tests/vm/boot-vm debian13-amd64 build/x86_64 tests/vm/inherited.sh
. /guest-lib.sh
# What a parent hands on: fault signals blocked or ignored at start (a
# service manager waiting on signalfd does that), while every other signal
# keeps what it left. with_signals BLOCK PEND IGNORE COMMAND.
SEGV=11 ILL=4 BUS=7 FPE=8 ALL=4,7,8,11
run ioport 888 44
for block in $SEGV $ALL; do
    run as_user with_signals $block - - ioport 888; expect_report "refused read, blocked $block" 216
    run as_user with_signals $block - - ioport 888 9; expect_report "refused write, blocked $block" 216
done
run as_user with_signals - - $ALL ioport 888 9; expect_report "refused write, all four ignored" 216
run ioport 888; expect "no refused write reached port 888" 44
for case in ud2:$ILL:216 bad-address:$SEGV:216 divide:$FPE:200 x87-zero-divide:$FPE:200 \
    x87-flags_8:$FPE:205; do
    args=$(echo "${case%%:*}" | tr _ ' ') rest=${case#*:}
    for block in ${rest%:*} $ALL; do
        run with_signals $block - - fault_fixture $args
        expect_report "fault $args, blocked $block" "${rest#*:}"
    done
done
run with_signals 2,10,$ALL - 15 fault_fixture signals
[ "$(sed -n 1p /tmp/out)" = "blocked 0000000000000202 ignored 0000000000004000" ] &&
    ok "SIGINT and SIGUSR1 stay blocked, SIGTERM ignored" ||
    fail "signal state inside: $(cat /tmp/out)"
# The kernel's own record of the fault handlers: SA_SIGINFO|SA_RESTORER and
# the program's own return, whatever vDSO the kernel maps.
[ "$(sed 1d /tmp/out | sort -u)" = "$(printf 'signal %s flags 04000004 restorer ours\n' 04 07 08 0b)" ] &&
    ok "fault handlers return through the program's own restorer" ||
    fail "fault handlers: $(sed 1d /tmp/out)"
: >/tmp/ready
signal_when_ready BUS with_signals $BUS - - fault_fixture wait
expect_report "SIGBUS from outside, blocked at start" 214

summary
