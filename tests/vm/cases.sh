# SPDX-License-Identifier: ISC
# The tool on a real kernel and emulated PC hardware, as root and as an
# unprivileged user. Runs inside the VM (busybox sh).
. /guest-lib.sh
plan 118
echo "kernel $(uname -r) $(uname -m), executable $(od -An -tx1 -j4 -N1 /bin/ioport | tr -d ' ' | sed 's/01/i386/;s/02/x86_64/')"

# The probe.
run ioport;         expect "probe as root is granted" 0
run as_user ioport; expect "probe as user is refused" 1

# Write, then read back, the parallel port's data register.
for byte in 0 90 255; do
    run ioport 888 "$byte"; expect "write $byte to port 888" 0
    run ioport 888;         expect "read back $byte from port 888" "$byte"
done
run ioport 888 12 "a third argument"; expect "a third argument is ignored" 0
run ioport 888;                       expect "the write with three arguments took" 12
run ioport 0888 0013;                 expect "leading zeros are allowed" 0
run ioport 888;                       expect "the write with leading zeros took" 13

# From outside, with boot-vm --check-writes: a valid write is exactly one
# write of that byte to that port; a read, a probe and every rejected
# argument write nothing.
traced 888:77 "ioport 888 77" ioport 888 77; expect "traced: write 77 to port 888" 0
traced none "ioport 888" ioport 888;         expect "traced: read port 888" 77
traced none "ioport" ioport;                 expect "traced: probe" 0
traced none "ioport 1024 1" ioport 1024 1;   expect "traced: port 1024" 2 "$LargePort"
traced none "ioport 0x378 1" ioport 0x378 1; expect "traced: port 0x378" 2 "$InvalidPort"
traced none "ioport 888 256" ioport 888 256; expect "traced: byte 256" 2 "$LargeByte"
traced none "ioport 888 x" ioport 888 x;     expect "traced: byte x" 2 "$InvalidByte"
traced none "ioport 888 99 as user" as_user ioport 888 99; expect_report "traced: write as user" 216

# The kernel's own /dev/port, both ways.
run ioport 888 165
[ "$(port_via_dev 888)" = 165 ] && ok "/dev/port reads what the tool wrote" ||
    fail "/dev/port reads $(port_via_dev 888) after the tool wrote 165"
write_via_dev 888 60
run ioport 888; expect "the tool reads what /dev/port wrote" 60
for port in 888 889 890; do
    run ioport "$port"
    expect "port $port agrees with /dev/port" "$(port_via_dev "$port")"
done

# CMOS memory: a general-purpose cell (not the clock) through index port 112
# and data port 113. Index values stay below 128: bit 7 would mask NMIs.
cell=72
for byte in 0 171 255; do
    run ioport 112 "$cell"; expect "select CMOS cell $cell" 0
    run ioport 113 "$byte"; expect "write $byte to CMOS cell $cell" 0
    run ioport 112 "$cell"
    run ioport 113;         expect "read back $byte from CMOS cell $cell" "$byte"
done

# Bad arguments: status 2, one line, and nothing written.
run ioport 888 77
for args in "''" "-1" "+888" "0x378" "' 888'" "1024" "99999999999999999999"; do
    eval "run ioport $args 5"
    case $args in 1024 | 9*) want=$LargePort ;; *) want=$InvalidPort ;; esac
    expect "port number $args is rejected" 2 "$want"
done
for args in "''" "-1" "0x10" "256" "99999999999999999999"; do
    eval "run ioport 888 $args"
    case $args in 2* | 9*) want=$LargeByte ;; *) want=$InvalidByte ;; esac
    expect "byte value $args is rejected" 2 "$want"
done
run ioport 888; expect "no bad argument wrote to port 888" 77

# Refused access as the user: run-time error 216, nothing written.
run ioport 888 33
run as_user ioport 888 99; expect_report "refused write as user" 216
run as_user ioport 888;    expect_report "refused read as user" 216
run as_user ioport 888 256; expect "a bad byte value as user is still rejected" 2 "$LargeByte"
run ioport 888;            expect "the refused write left port 888 alone" 33

# Real faults under this kernel's signal frames. The emulated x87 flags
# precision with every overflow and underflow and never flags a denormal
# operand, so those three are raised by setting the status word's flags.
for case in ud2:216 divide:200 x87-zero-divide:200 x87-invalid:207 x87-precision:207 \
    x87-flags_5:200 x87-flags_1:207 x87-flags_65:207 x87-flags_72:207 x87-flags_40:207 x87-flags_8:205 \
    x87-flags_24:205 x87-flags_16:206 x87-flags_18:206 x87-flags_2:216; do
    args=$(echo "${case%:*}" | tr _ ' ')
    run fault_fixture $args; expect_report "fault $args gives ${case#*:}" "${case#*:}"
    run as_user fault_fixture $args; expect_report "fault $args as user gives ${case#*:}" "${case#*:}"
done
for depth in 1 20 253 254 1000; do
    run fault_fixture recurse "$depth"
    want=$((depth + 3)); [ "$want" -gt 257 ] && want=257
    calls=$(($(wc -l </tmp/err) - 3))
    [ "$calls" = "$want" ] && expect_report "recursion $depth gives $want call lines" 216 ||
        fail "recursion $depth gives $calls call lines, not $want"
done
# Corrupt frame chains end the walk cleanly, after as many call lines as the
# intact part holds; a leaf called in tail position keeps its callers.
for case in link-garbage: link-down:2 link-self:2 link-wild:2 frame-null:0 frame-low:0 \
    frame-wild:0 tail-call_1:4; do
    args=$(echo "${case%:*}" | tr _ ' ')
    run fault_fixture $args; expect_report "walk of $args" 216 "${case#*:}"
done
fault_fixture ud2 >/tmp/out 2>&-; status=$?; : >/tmp/err
expect "closed standard error gives the status all the same" 216
as_user ioport 888 >/tmp/out 2>&-; status=$?; : >/tmp/err
expect "closed standard error, refused read as user" 216
for signal in BUS:214 FPE:200; do
    signal_when_ready "${signal%:*}" fault_fixture wait
    expect_report "SIG${signal%:*} from outside gives ${signal#*:}" "${signal#*:}"
done
# (SIGINT is left to the host-side tests: a script's background jobs start
# with SIGINT ignored, and an ignored signal stays ignored across exec.)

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

# Random command lines as root; every valid request names port 888.
if command_fuzz /bin/ioport 400 20261213; then
    ok "random command lines follow the table"
else
    fail "random command lines (replay: command_fuzz /bin/ioport 400 20261213)"
fi

summary
