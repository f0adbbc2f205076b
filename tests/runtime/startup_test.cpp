// SPDX-License-Identifier: ISC
// The tool started under odd conditions: the status is always the one the
// table gives. IOPORT_EXECUTABLE names the build; no port access here.
#include "../support/run.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

// The kernel takes at most 131072 bytes per argument, its NUL included.
const size_t LongestArgument = 131071;

// Pads the list at its end, so the leading arguments stay what the tool reads first. Each filler
// is numbered by its own index: {"888", "12"} with a total of 20000 gains "argument 2" to
// "argument 19999". A list already that long comes back unchanged.
std::vector<std::string> Many(std::vector<std::string> first, size_t total)
{
    while (first.size() < total)
        first.push_back("argument " + std::to_string(first.size()));
    return first;
}

struct StartCase {
    std::string name;
    Invocation invocation;
    int status;
    bool report; // the run-time error report on standard error
};

// The adjustment runs last, on an invocation whose arguments are already set; without one, every
// other field keeps its default.
Invocation With(std::vector<std::string> arguments, void (*adjust)(Invocation&) = nullptr)
{
    Invocation invocation;
    invocation.arguments = std::move(arguments);
    if (adjust != nullptr)
        adjust(invocation);
    return invocation;
}

void EmptyEnvironment(Invocation& invocation) { invocation.emptyEnvironment = true; }
void InputAndOutputClosed(Invocation& invocation) { invocation.closeInputAndOutput = true; }

// The numerals are padded to the exact limit: 131068 zeros and "888" make 131071 characters,
// 131072 bytes with the NUL. One more character and exec itself would fail, before the tool ran.
const StartCase StartCases[] = {
    {"thousands_of_arguments_write", With(Many({"888", "12"}, 20000)), 216, true},
    {"thousands_of_arguments_bad_byte", With(Many({"888", "x"}, 20000)), 2, false},
    {"thousands_of_arguments_bad_port", With(Many({"-888"}, 20000)), 2, false},
    {"huge_numeral_naming_888", With({std::string(LongestArgument - 3, '0') + "888"}), 216, true},
    {"huge_numeral_too_large", With({std::string(LongestArgument, '9')}), 2, false},
    {"huge_argument_letter_last", With({std::string(LongestArgument - 1, '0') + "a"}), 2, false},
    {"huge_byte_value", With({"888", std::string(LongestArgument - 3, '0') + "255"}), 216, true},
    {"empty_environment_probe", With({}, EmptyEnvironment), 1, false},
    {"empty_environment_read", With({"888"}, EmptyEnvironment), 216, true},
    {"empty_environment_bad", With({"x"}, EmptyEnvironment), 2, false},
    {"input_and_output_closed_probe", With({}, InputAndOutputClosed), 1, false},
    {"input_and_output_closed_read", With({"888"}, InputAndOutputClosed), 216, true},
    {"input_and_output_closed_bad", With({"888", "256"}, InputAndOutputClosed), 2, false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartCase.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartTest : public testing::TestWithParam<StartCase> {};

TEST_P(StartTest, StatusFollowsTheTable)
{
    const StartCase& c = GetParam();
    Outcome outcome = RunProgram(CommandFor(ExecutableFrom("IOPORT_EXECUTABLE")), c.invocation);
    // A process ended by a signal has status -1, so this check tells a crash from a wrong exit
    // status.
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, "");
    // Three outcomes: a full report, a one-line message with status 2, or, for the probes' status
    // 1, silence.
    if (c.report) {
        // Only the layout is examined here; the error number is checked through the exit status.
        Report report = ParseReport(outcome.err, AddressDigits());
        EXPECT_TRUE(report.wellFormed) << report.problem << "\n" << outcome.err;
    } else if (c.status == 2) {
        EXPECT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
    } else {
        EXPECT_EQ(outcome.err, "");
    }
}

// These names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, StartTest, testing::ValuesIn(StartCases),
                         [](const auto& info) { return info.param.name; });

TEST(Start, NoArgumentVectorAtAllIsAProbe)
{
    if (Emulated())
        GTEST_SKIP() << "the emulator needs an argument vector of its own (the VMs test this)";
    Invocation invocation;
    invocation.noArgumentVector = true;
    Outcome outcome = RunProgram(CommandFor(ExecutableFrom("IOPORT_EXECUTABLE")), invocation);
    // Same result as the probes in the table. Death by a signal would fail here too, as status -1.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

} // namespace
