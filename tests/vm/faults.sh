# SPDX-License-Identifier: ISC
# Real faults under this kernel's signal frames, raised by the fault
# fixture on the tool's runtime: each fault's run-time error, call chains
# of every depth and corrupt ones, a closed standard error, fault signals
# sent from outside, and a report written in parts.
# Run it alone: tests/vm/boot-vm debian13-amd64 build/x86_64 tests/vm/faults.sh
. /guest-lib.sh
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
# A write to standard error that takes only part of the report (the tracer
# answers the first one 10 without making it): the rest follows, once.
run as_user ioport 888; cp /tmp/err /tmp/whole
run as_user short_write 10 ioport 888
check "a short write of the report, as user: the rest of it follows, once (status $status)" \
    '[ "$status" = 216 ] && [ "$(wc -c </tmp/whole)" -gt 10 ] && tail -c +11 /tmp/whole | cmp -s - /tmp/err'
for signal in BUS:214 FPE:200; do
    signal_when_ready "${signal%:*}" fault_fixture wait
    expect_report "SIG${signal%:*} from outside gives ${signal#*:}" "${signal#*:}"
done
# (SIGINT is left to the host-side tests: a script's background jobs start
# with SIGINT ignored, and an ignored signal stays ignored across exec.)

summary
