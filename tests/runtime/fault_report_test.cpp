// SPDX-License-Identifier: ISC
// The run-time error report, on real faults raised by a fixture program
// built on the tool's entry and runtime (IOPORT_FIXTURE), and on the tool
// itself (IOPORT_EXECUTABLE) where the stream conditions matter.
#include "../support/run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

namespace {

Outcome RunFixture(const std::vector<std::string>& arguments, ErrorStream error = ErrorStream::File,
                   int signalWhenReady = 0)
{
    Invocation invocation;
    invocation.arguments = arguments;
    invocation.error = error;
    invocation.signalWhenReady = signalWhenReady;
    return RunProgram(CommandFor(ExecutableFrom("IOPORT_FIXTURE")), invocation);
}

struct ErrorCase {
    std::vector<std::string> arguments;
    unsigned number;
    bool x87; // qemu's user mode never raises x87 exceptions: the VMs test these
};

const ErrorCase ErrorCases[] = {
    {{"ud2"}, 216, false},
    // The fixture ends 98 where a routine, the resumed one included, is
    // entered with its stack misaligned or the direction flag set.
    {{"ud2-backwards"}, 216, false},
    {{"divide"}, 200, false},
    {{"x87-zero-divide"}, 200, true},
    {{"x87-overflow"}, 205, true},
    {{"x87-underflow"}, 206, true},
    {{"x87-invalid"}, 207, true},
    {{"x87-precision"}, 207, true},
    {{"x87-denormal"}, 216, true},
    // The status word's flags decide in a fixed order: zero divide, then
    // invalid, precision or stack fault, then overflow, underflow, denormal.
    {{"x87-flags", "5"}, 200, true},  // zero divide and invalid
    {{"x87-flags", "1"}, 207, true},  // invalid
    {{"x87-flags", "65"}, 207, true}, // invalid with stack fault
    {{"x87-flags", "72"}, 207, true}, // stack fault with overflow
    {{"x87-flags", "40"}, 207, true}, // overflow with precision
    {{"x87-flags", "8"}, 205, true},  // overflow
    {{"x87-flags", "24"}, 205, true}, // overflow and underflow
    {{"x87-flags", "16"}, 206, true}, // underflow
    {{"x87-flags", "18"}, 206, true}, // underflow and denormal
    {{"x87-flags", "2"}, 216, true},  // denormal
};

void PrintTo(const ErrorCase& c, std::ostream* out) { PrintArguments(c.arguments, out); }

class ErrorNumberTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorNumberTest, FaultGivesItsNumber)
{
    if (GetParam().x87 && Emulated())
        GTEST_SKIP() << "user-mode emulation raises no x87 exceptions";
    Outcome outcome = RunFixture(GetParam().arguments);
    Report report = ExpectReport(outcome, GetParam().number);
    EXPECT_EQ(outcome.out, "");
    const auto code = CodeRangesOf(ExecutableFrom("IOPORT_FIXTURE"));
    EXPECT_FALSE(report.calls.empty());
    for (auto address : report.calls)
        EXPECT_TRUE(InCode(code, address)) << std::hex << address;
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorNumberTest, testing::ValuesIn(ErrorCases),
                         [](const auto& info) {
                             std::string name;
                             for (const auto& argument : info.param.arguments)
                                 name += (name.empty() ? "" : "_") + argument;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// The fixture faults below `depth` calls of its recursive routine, under
// three more: the faulting routine, the main routine and start-up.
struct WalkCase {
    int depth;
    ErrorStream error;
    size_t lines;
};

const size_t OtherCalls = 3;

const WalkCase WalkCases[] = {
    {1, ErrorStream::File, 1 + OtherCalls},
    {10, ErrorStream::File, 10 + OtherCalls},
    {253, ErrorStream::File, 256},
    {254, ErrorStream::File, 257},
    {255, ErrorStream::File, 257},
    {1000, ErrorStream::File, 257},
    {1, ErrorStream::Terminal, 1 + OtherCalls},
    {5, ErrorStream::Terminal, 8},
    {6, ErrorStream::Terminal, 9},
    {7, ErrorStream::Terminal, 9},
    {50, ErrorStream::Terminal, 9},
};

void PrintTo(const WalkCase& c, std::ostream* out)
{
    *out << "depth " << c.depth << (c.error == ErrorStream::Terminal ? " on a terminal" : " to a file");
}

class WalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(WalkTest, OneLinePerActiveCallUpToTheLimit)
{
    const WalkCase& c = GetParam();
    if (c.error == ErrorStream::Terminal && !TerminalUsable())
        GTEST_SKIP() << "no pseudo-terminal can be opened here";
    Outcome outcome = RunFixture({"recurse", std::to_string(c.depth)}, c.error);
    Report report = ExpectReport(outcome, 216);
    EXPECT_EQ(report.calls.size(), c.lines) << outcome.err;
    // Innermost first: the recursion's return addresses repeat.
    if (c.depth > 3 && report.calls.size() > 3)
        EXPECT_EQ(report.calls[1], report.calls[2]);
}

INSTANTIATE_TEST_SUITE_P(Table, WalkTest, testing::ValuesIn(WalkCases));

// A leaf that needs no stack, called in tail position, still shows its
// caller: the faulting leaf, the tail caller, the main routine, start-up.
TEST(Walk, TailCallKeepsEveryCaller)
{
    Outcome outcome = RunFixture({"tail-call", "1"});
    Report report = ExpectReport(outcome, 216);
    EXPECT_EQ(report.calls.size(), 1 + OtherCalls) << outcome.err;
}

// A corrupt frame chain ends the walk cleanly: no second fault, the same
// status, a well-formed report.
struct ChainCase {
    std::string mode;
    int lines; // -1: any number the limits allow
};

const ChainCase ChainCases[] = {
    {"link-garbage", -1}, // outwards into a buffer of garbage words
    {"link-down", 2},     // back down the stack
    {"link-self", 2},     // a link to its own frame
    {"link-wild", 2},     // far above the top of the stack
    {"link-top", 2},      // exactly at the top of the stack: the entry's words
    {"return-null", 1},   // a caller's return address of 0: the walk ends there
    {"frame-null", 0},    // the frame pointer itself at the fault
    {"frame-low", 0},
    {"frame-wild", 0},
};

void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.mode; }

class ChainTest : public testing::TestWithParam<ChainCase> {};

TEST_P(ChainTest, WalkStopsWithoutASecondFault)
{
    Outcome outcome = RunFixture({GetParam().mode});
    Report report = ExpectReport(outcome, 216);
    if (GetParam().lines >= 0)
        EXPECT_EQ(report.calls.size(), static_cast<size_t>(GetParam().lines)) << outcome.err;
    EXPECT_LE(report.calls.size(), 257u);
}

INSTANTIATE_TEST_SUITE_P(Table, ChainTest, testing::ValuesIn(ChainCases));

// A report that cannot be written changes nothing but the text.
struct StreamCase {
    std::string variable; // which program
    std::vector<std::string> arguments;
    ErrorStream error;
    int status;
};

const StreamCase StreamCases[] = {
    {"IOPORT_FIXTURE", {"ud2"}, ErrorStream::Closed, 216},
    {"IOPORT_FIXTURE", {"ud2"}, ErrorStream::BrokenPipe, 216},
    {"IOPORT_FIXTURE", {"recurse", "1000"}, ErrorStream::BrokenPipe, 216},
    {"IOPORT_EXECUTABLE", {"888"}, ErrorStream::Closed, 216},
    {"IOPORT_EXECUTABLE", {"888"}, ErrorStream::BrokenPipe, 216},
    {"IOPORT_EXECUTABLE", {"888", "1"}, ErrorStream::BrokenPipe, 216},
    {"IOPORT_EXECUTABLE", {"x"}, ErrorStream::BrokenPipe, 2},
    {"IOPORT_EXECUTABLE", {"888", "x"}, ErrorStream::Closed, 2},
    {"IOPORT_EXECUTABLE", {"888"}, ErrorStream::ReadOnly, 216},
    {"IOPORT_FIXTURE", {"recurse", "1000"}, ErrorStream::ReadOnly, 216},
};

void PrintTo(const StreamCase& c, std::ostream* out)
{
    *out << c.variable << " ";
    PrintArguments(c.arguments, out);
    *out << " with standard error " << static_cast<int>(c.error);
}

class StreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, StatusStaysTheErrorNumber)
{
    Invocation invocation;
    invocation.arguments = GetParam().arguments;
    invocation.error = GetParam().error;
    Outcome outcome = RunProgram(CommandFor(ExecutableFrom(GetParam().variable.c_str())), invocation);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, StreamTest, testing::ValuesIn(StreamCases));

// Signals from outside, while the program waits.
TEST(OutsideSignal, BusErrorIsReported)
{
    Outcome outcome = RunFixture({"wait"}, ErrorStream::File, SIGBUS);
    ExpectReport(outcome, 214);
    EXPECT_EQ(outcome.out, "ready\n");
}

TEST(OutsideSignal, FloatingPointSignalWithNothingPendingIs200)
{
    // QEMU's user mode dies of SIGSEGV now and then when a SIGFPE comes
    // from outside, even one that lands in the guest's pause (about one in
    // ten under load): not the program's doing. faults.sh sends it in every VM.
    if (Emulated())
        GTEST_SKIP() << "the emulator itself now and then dies of a SIGFPE sent to it (the VMs run this case)";
    Outcome outcome = RunFixture({"wait"}, ErrorStream::File, SIGFPE);
    ExpectReport(outcome, 200);
}

TEST(OutsideSignal, InterruptKeepsItsDefaultAndWritesNothing)
{
    Outcome outcome = RunFixture({"wait"}, ErrorStream::File, SIGINT);
    EXPECT_EQ(outcome.signal, SIGINT);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "ready\n");
}

TEST(OutsideSignal, TerminateKeepsItsDefault)
{
    Outcome outcome = RunFixture({"wait"}, ErrorStream::File, SIGTERM);
    EXPECT_EQ(outcome.signal, SIGTERM);
    EXPECT_EQ(outcome.err, "");
}

// A write to standard error may take only part of the report; the rest must
// follow, once. strace makes the first write short: it answers 10 without
// writing anything, so exactly the bytes after the tenth must arrive.
TEST(ShortWrite, TheRestOfTheReportFollowsOnce)
{
    if (Emulated())
        GTEST_SKIP() << "strace would see the emulator's writes, not the program's (the VMs run this case)";
    Outcome whole = RunTool({"888"});
    ASSERT_GT(whole.err.size(), 10u);
    Outcome cut = RunToolAnswering("write", "retval=10:when=1", {"888"});
    EXPECT_EQ(cut.status, 216);
    EXPECT_EQ(cut.err, whole.err.substr(10));
}

} // namespace
