// SPDX-License-Identifier: ISC
// The tool as a process, run without port access: what each command line
// ends with, and what it writes. IOPORT_EXECUTABLE names the build under
// test; IOPORT_EMULATOR, when set, runs it (qemu's user mode as an 80486
// for i386: no newer instruction, and no IA-32 emulation needed of the host).
#include "support/run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

const std::string InvalidPort = "ioport: invalid port number (expected 0 to 1023)\n";
const std::string LargePort = "ioport: port number too large (expected 0 to 1023)\n";
const std::string InvalidByte = "ioport: invalid byte value (expected 0 to 255)\n";
const std::string LargeByte = "ioport: byte value too large (expected 0 to 255)\n";
const std::string Usage =
    "ioport: usage: ioport [PORT [BYTE]]; man ioport tells more, and ioport-why PORT why a port is refused\n";

struct BadArguments {
    std::vector<std::string> arguments;
    std::string message;
};

const BadArguments BadArgumentCases[] = {
    {{""}, InvalidPort}, // an unset shell variable must not mean port 0
    {{"-1"}, InvalidPort},
    {{"-"}, InvalidPort},
    {{"-h"}, Usage},
    {{"--help"}, Usage},
    {{"--version"}, Usage},
    {{"-x", "12"}, Usage},
    {{"888", "-h"}, InvalidByte}, // only the first argument can be an option
    {{"+888"}, InvalidPort},
    {{"0x378"}, InvalidPort},
    {{" 888"}, InvalidPort},
    {{"888 "}, InvalidPort},
    {{"lpt"}, InvalidPort},
    {{"\x1b[2J"}, InvalidPort}, // control codes are not echoed
    {{std::string(255, '0') + "a"}, InvalidPort},
    {{"1024"}, LargePort},
    {{"99999999999999999999"}, LargePort},
    {{"4294968184"}, LargePort}, // 2^32 + 888
    {{"1024", "12"}, LargePort},
    {{"", "12"}, InvalidPort},
    {{"x", "y", "z"}, InvalidPort},
    {{"888", ""}, InvalidByte},
    {{"888", "-1"}, InvalidByte},
    {{"888", "0x10"}, InvalidByte},
    {{"888", "12 "}, InvalidByte},
    {{"888", "256"}, LargeByte},
    {{"888", "256", "12"}, LargeByte}, // the third argument changes nothing
    {{"888", "99999999999999999999"}, LargeByte},
};

void PrintTo(const BadArguments& c, std::ostream* out) { PrintArguments(c.arguments, out); }

class BadArgumentsTest : public testing::TestWithParam<BadArguments> {};

TEST_P(BadArgumentsTest, EndWithStatusTwoAndOneLine)
{
    Outcome outcome = RunTool(GetParam().arguments);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, GetParam().message);
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, BadArgumentsTest, testing::ValuesIn(BadArgumentCases));

TEST(Probe, RefusedEndsWithOneAndWritesNothing)
{
    Outcome outcome = RunTool({});
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

// Kernels refuse in different words: EPERM without the capability, ENOSYS
// where ioperm is not built in (this host), EINVAL. The probe must read each
// as 1, and only success as 0; strace gives each answer.
struct ProbeAnswer {
    std::string inject;
    int status;
};

const ProbeAnswer ProbeAnswers[] = {
    {"error=EPERM", 1}, {"error=ENOSYS", 1}, {"error=EINVAL", 1}, {"error=EIO", 1}, {"retval=0", 0},
};

void PrintTo(const ProbeAnswer& c, std::ostream* out) { *out << c.inject; }

class ProbeAnswerTest : public testing::TestWithParam<ProbeAnswer> {};

TEST_P(ProbeAnswerTest, OnlySuccessIsZero)
{
    if (Emulated())
        GTEST_SKIP() << "strace would see the emulator, which answers for ioperm itself (the VMs test these)";
    Outcome outcome = RunToolAnswering("ioperm", GetParam().inject, {});
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, ProbeAnswerTest, testing::ValuesIn(ProbeAnswers));

// Without access the port instruction itself is refused: run-time error 216,
// reported with addresses inside the tool's own code.
const std::vector<std::string> RefusedCases[] = {
    {"888"},
    {"0"},
    {"1023"},
    {"0888"},
    {"889", "0"},
    {"888", "255"},
    {"888", "12", "anything at all"}, // arguments after the second are ignored
    {"888", "12", "-5", ""},
};

class RefusedTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(RefusedTest, PortInstructionIsRefused)
{
    Outcome outcome = RunTool(GetParam());
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 216);
    EXPECT_EQ(outcome.out, "");
    Report report = ParseReport(outcome.err, AddressDigits());
    ASSERT_TRUE(report.wellFormed) << report.problem << "\n" << outcome.err;
    EXPECT_EQ(report.number, 216u);
    const auto code = CodeRangesOf(ExecutableFrom("IOPORT_EXECUTABLE"));
    EXPECT_TRUE(InCode(code, report.address));
    // One line per active call: the main routine and start-up.
    EXPECT_EQ(report.calls.size(), 2u) << outcome.err;
    for (auto address : report.calls)
        EXPECT_TRUE(InCode(code, address)) << std::hex << address;
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedTest, testing::ValuesIn(RefusedCases));

// What the tool asks of the kernel, seen by a tracer: strace for a native
// executable, qemu's own -strace for an emulated one (strace would see the
// emulator). A case passes only if the tracer saw the process start and end:
// a tracer that saw nothing must not read as "no request was made".
struct AccessRequests {
    std::vector<std::string> arguments;
    std::vector<std::string> requests; // ioperm calls: first port, count, turn_on
};

const AccessRequests AccessRequestCases[] = {
    {{}, {"ioperm(888, 3, 1)"}},
    {{"1024"}, {}},
    {{"-888"}, {}},
    {{""}, {}},
    {{"888", "256"}, {"ioperm(888, 1, 1)"}},
    {{"888", "x"}, {"ioperm(888, 1, 1)"}},
    {{"889", "12"}, {"ioperm(889, 1, 1)"}},
    {{"1023"}, {"ioperm(1023, 1, 1)"}},
};

void PrintTo(const AccessRequests& c, std::ostream* out) { PrintArguments(c.arguments, out); }

struct Trace {
    bool started = false, ended = false;
    std::vector<std::string> requests;
};

// Reads either tracer's lines: strace's "ioperm(0x378, 0x3, 1) = ..." and
// qemu's "PID ioperm(888,3,1,0,0,...) = ...", numbers in either base.
Trace ReadTrace(const std::string& text)
{
    Trace trace;
    for (const auto& line : Lines(text)) {
        if (line.find("execve(") != std::string::npos || line.find("rt_sigaction(SIGFPE") != std::string::npos)
            trace.started = true;
        if (line.find("exit_group(") != std::string::npos)
            trace.ended = true;
        size_t at = line.find("ioperm(");
        if (at == std::string::npos)
            continue;
        std::istringstream fields(line.substr(at + 7));
        std::string request = "ioperm(";
        for (int i = 0; i < 3; ++i) {
            std::string field;
            std::getline(fields, field, i < 2 ? ',' : ')');
            request += std::to_string(std::stoul(field.substr(field.find_first_not_of(' ')), nullptr, 0)) +
                       (i < 2 ? ", " : ")");
        }
        trace.requests.push_back(request);
    }
    return trace;
}

class AccessRequestsTest : public testing::TestWithParam<AccessRequests> {};

// TraceOf(ARGUMENTS, CALLS): what the tracer saw of the tool's run with
// ARGUMENTS; CALLS is strace's trace= (qemu's -strace shows every call).
std::string TraceOf(const std::vector<std::string>& arguments, const std::string& calls)
{
    Invocation invocation;
    invocation.arguments = arguments;
    if (Emulated()) {
        std::vector<std::string> command = CommandFor(ExecutableFrom("IOPORT_EXECUTABLE"));
        command.insert(command.end() - 1, "-strace");
        return RunProgram(command, invocation).err;
    }
    char traceName[] = "/tmp/ioport-strace-XXXXXX";
    int traceFd = mkstemp(traceName);
    if (traceFd < 0)
        return "";
    close(traceFd);
    RunProgram({"/usr/bin/strace", "-qq", "-e", "trace=" + calls, "-o", traceName,
                ExecutableFrom("IOPORT_EXECUTABLE")},
               invocation);
    std::ifstream file(traceName);
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    unlink(traceName);
    return text;
}

TEST_P(AccessRequestsTest, MadeOnlyForAValidPortNumber)
{
    std::string text = TraceOf(GetParam().arguments, "ioperm,execve,exit_group");
    Trace trace = ReadTrace(text);
    ASSERT_TRUE(trace.started && trace.ended) << "the tracer did not see the process:\n" << text;
    EXPECT_EQ(trace.requests, GetParam().requests) << text;
}

// A call the kernel did not raise makes the fewest system calls: its
// signals, the port, the end. The checks a raised exec needs (its
// descriptors, the list) would cost every caller.
TEST(SystemCalls, APlainProbeMakesOnlyItsOwn)
{
    std::string text = TraceOf({}, "all");
    std::vector<std::string> calls;
    for (const auto& line : Lines(text)) {
        size_t open = line.find('(');
        if (open == std::string::npos || line.compare(0, 3, "---") == 0)
            continue;
        std::string name = line.substr(0, open);
        name = name.substr(name.find_last_of(' ') == std::string::npos ? 0 : name.find_last_of(' ') + 1);
        if (name != "execve")
            calls.push_back(name);
    }
    const std::vector<std::string> expected = {"rt_sigaction", "rt_sigaction", "rt_sigaction", "rt_sigaction",
                                               "rt_sigprocmask", "ioperm", "exit_group"};
    EXPECT_EQ(calls, expected) << text;
}

INSTANTIATE_TEST_SUITE_P(Table, AccessRequestsTest, testing::ValuesIn(AccessRequestCases));

} // namespace
