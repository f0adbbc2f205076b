// SPDX-License-Identifier: ISC
// What a parent hands the program across exec: blocked and ignored signals,
// pending signals, resource limits. Whatever it is, a fault still ends in
// the run-time error report, and every other signal keeps what the parent
// left. IOPORT_EXECUTABLE and IOPORT_FIXTURE name the build under test.
#include "../support/run.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

const std::vector<int> FaultSignals = {SIGFPE, SIGSEGV, SIGBUS, SIGILL};

struct StateCase {
    std::string name;
    std::string variable; // which program
    std::vector<std::string> arguments;
    std::vector<int> blocked;
    std::vector<int> ignored;
    unsigned number; // the run-time error expected
    bool x87;        // qemu's user mode never raises x87 exceptions
};

const StateCase StateCases[] = {
    {"refused_read_segv_blocked", "IOPORT_EXECUTABLE", {"888"}, {SIGSEGV}, {}, 216, false},
    {"refused_write_segv_blocked", "IOPORT_EXECUTABLE", {"888", "1"}, {SIGSEGV}, {}, 216, false},
    {"refused_read_all_blocked", "IOPORT_EXECUTABLE", {"888"}, FaultSignals, {}, 216, false},
    {"refused_read_segv_ignored", "IOPORT_EXECUTABLE", {"888"}, {}, {SIGSEGV}, 216, false},
    {"ud2_ill_blocked", "IOPORT_FIXTURE", {"ud2"}, {SIGILL}, {}, 216, false},
    {"bad_address_segv_blocked", "IOPORT_FIXTURE", {"bad-address"}, {SIGSEGV}, {}, 216, false},
    {"divide_fpe_blocked", "IOPORT_FIXTURE", {"divide"}, {SIGFPE}, {}, 200, false},
    {"x87_fpe_blocked", "IOPORT_FIXTURE", {"x87-overflow"}, {SIGFPE}, {}, 205, true},
    {"ud2_all_blocked", "IOPORT_FIXTURE", {"ud2"}, FaultSignals, {}, 216, false},
    {"bad_address_all_blocked", "IOPORT_FIXTURE", {"bad-address"}, FaultSignals, {}, 216, false},
    {"divide_all_blocked", "IOPORT_FIXTURE", {"divide"}, FaultSignals, {}, 200, false},
    {"x87_all_blocked", "IOPORT_FIXTURE", {"x87-overflow"}, FaultSignals, {}, 205, true},
    {"ud2_all_ignored", "IOPORT_FIXTURE", {"ud2"}, {}, FaultSignals, 216, false},
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class StateTest : public testing::TestWithParam<StateCase> {};

TEST_P(StateTest, FaultIsReportedAllTheSame)
{
    const StateCase& c = GetParam();
    if (c.x87 && Emulated())
        GTEST_SKIP() << "user-mode emulation raises no x87 exceptions";
    Invocation invocation;
    invocation.arguments = c.arguments;
    invocation.blockedSignals = c.blocked;
    invocation.ignoredSignals = c.ignored;
    Outcome outcome = RunProgram(CommandFor(ExecutableFrom(c.variable.c_str())), invocation);
    ExpectReport(outcome, c.number, c.variable.c_str());
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, StateTest, testing::ValuesIn(StateCases),
                         [](const auto& info) { return info.param.name; });

std::string Mask(std::initializer_list<int> signals)
{
    unsigned long long mask = 0;
    for (int number : signals)
        mask |= 1ULL << (number - 1);
    char text[17];
    snprintf(text, sizeof text, "%016llx", mask);
    return text;
}

// The fault handlers as installed, on both widths: SA_SIGINFO for the
// context, SA_RESTORER with the program's own return (without it an i386
// process returns through a vDSO that some kernels do not map; qemu's user
// mode would not notice).
const std::string FaultHandlers = "signal 08 flags 04000004 restorer ours\n"
                                  "signal 0b flags 04000004 restorer ours\n"
                                  "signal 07 flags 04000004 restorer ours\n"
                                  "signal 04 flags 04000004 restorer ours\n";

// Only the fault signals are unblocked; the rest stays as the parent left it.
TEST(OtherSignals, KeepWhatTheParentLeft)
{
    Invocation invocation;
    invocation.arguments = {"signals"};
    invocation.blockedSignals = {SIGINT, SIGUSR1, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
    invocation.ignoredSignals = {SIGTERM, SIGHUP};
    Outcome outcome = RunProgram(CommandFor(ExecutableFrom("IOPORT_FIXTURE")), invocation);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "blocked " + Mask({SIGINT, SIGUSR1}) + " ignored " +
                               Mask({SIGHUP, SIGTERM}) + "\n" + FaultHandlers);
}

Outcome WaitThenSignal(std::vector<int> blocked, std::vector<int> pending, int signal)
{
    Invocation invocation;
    invocation.arguments = {"wait"};
    invocation.blockedSignals = std::move(blocked);
    invocation.pendingSignals = std::move(pending);
    invocation.signalWhenReady = signal;
    return RunProgram(CommandFor(ExecutableFrom("IOPORT_FIXTURE")), invocation);
}

TEST(OutsideSignal, BusErrorBlockedAtStartIsReported)
{
    Outcome outcome = WaitThenSignal({SIGBUS}, {}, SIGBUS);
    ExpectReport(outcome, 214);
}

// A bus error sent while the parent blocked it is an outside bus error too:
// it arrives as soon as the handlers are in, before the program does anything.
TEST(OutsideSignal, BusErrorPendingAtStartIsReported)
{
    Outcome outcome = WaitThenSignal({SIGBUS}, {SIGBUS}, 0);
    ExpectReport(outcome, 214);
    EXPECT_EQ(outcome.out, "");
}

// A blocked interrupt stays blocked: the pending one never ends the process,
// the terminate that follows does.
TEST(OutsideSignal, BlockedInterruptStaysBlocked)
{
    Outcome outcome = WaitThenSignal({SIGINT}, {SIGINT}, SIGTERM);
    EXPECT_EQ(outcome.signal, SIGTERM);
    EXPECT_EQ(outcome.err, "");
}

// A signal the parent blocked and left pending stays blocked while the
// program writes (a message, a report) and while a fault is caught: only the
// fault's own signal is unblocked. The program ends as it would without it.
struct PendingCase {
    std::vector<std::string> arguments;
    int signal; // blocked, and raised before exec
    int status;
};

const PendingCase PendingCases[] = {
    {{"x"}, SIGINT, 2},
    {{"888", "256"}, SIGINT, 2},
    {{"888"}, SIGINT, 216},
    {{"888"}, SIGUSR2, 216}, // the bit next to SIGSEGV's
    {{"888", "1"}, SIGUSR2, 216},
    {{"888"}, SIGTERM, 216},
};

void PrintTo(const PendingCase& c, std::ostream* out)
{
    PrintArguments(c.arguments, out);
    *out << " with signal " << c.signal << " blocked and pending";
}

class PendingSignalTest : public testing::TestWithParam<PendingCase> {};

TEST_P(PendingSignalTest, StaysBlockedToTheEnd)
{
    const PendingCase& c = GetParam();
    Invocation invocation;
    invocation.arguments = c.arguments;
    invocation.blockedSignals = {c.signal};
    invocation.pendingSignals = {c.signal};
    Outcome outcome = RunProgram(CommandFor(ExecutableFrom("IOPORT_EXECUTABLE")), invocation);
    if (c.status == 216) {
        ExpectReport(outcome, 216, "IOPORT_EXECUTABLE");
    } else {
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
    }
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, PendingSignalTest, testing::ValuesIn(PendingCases));

// A file-size limit that the report would cross fails the write instead of
// killing the process with SIGXFSZ: the status stays the error number.
struct LimitCase {
    std::vector<std::string> arguments;
    long limit;
    int status;
};

const LimitCase LimitCases[] = {
    {{"888"}, 0, 216},
    {{"888"}, 10, 216},
    {{"888", "1"}, 0, 216},
    {{"x"}, 0, 2},
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    PrintArguments(c.arguments, out);
    *out << " with a file-size limit of " << c.limit;
}

class FileSizeLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimitTest, StatusIsKept)
{
    Invocation invocation;
    invocation.arguments = GetParam().arguments;
    invocation.fileSizeLimit = GetParam().limit;
    Outcome outcome = RunProgram(CommandFor(ExecutableFrom("IOPORT_EXECUTABLE")), invocation);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_LE(outcome.err.size(), static_cast<size_t>(GetParam().limit));
}

INSTANTIATE_TEST_SUITE_P(Table, FileSizeLimitTest, testing::ValuesIn(LimitCases));

} // namespace
