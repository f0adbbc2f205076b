// SPDX-License-Identifier: ISC
// The port list's reader, one table: which lines it takes, which ports they
// name, and for a bad line its number and what is wrong.
#include "../src/port_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Range {
    int first, last;
};

struct Case {
    std::string text;
    PortLineFault fault;
    int line;                 // of the fault, or the lines read
    std::vector<Range> named; // every port named, when the list is whole
};

const Case Cases[] = {
    // accepted forms
    {"", LineRead, 0, {}},
    {"888\n", LineRead, 1, {{888, 888}}},
    {"888", LineRead, 1, {{888, 888}}}, // no final newline
    {"888-890\n", LineRead, 1, {{888, 890}}},
    {"0\n1023\n", LineRead, 2, {{0, 0}, {1023, 1023}}},
    {"0-1023\n", LineRead, 1, {{0, 1023}}},
    {"1023-1023\n", LineRead, 1, {{1023, 1023}}},
    {"0-0\n", LineRead, 1, {{0, 0}}},
    {"000888-0890\n", LineRead, 1, {{888, 890}}},
    {"  888-890\t \n", LineRead, 1, {{888, 890}}},
    {"888-890 # the printer\n", LineRead, 1, {{888, 890}}},
    {"888#no blank before\n", LineRead, 1, {{888, 888}}},
    {"# a comment\n\n   \n\t\n#\n112-113\n", LineRead, 6, {{112, 113}}},
    {"# 1-2-3 and 99999 are only words here\n", LineRead, 1, {}},
    {"112-113\n888-890\n112\n", LineRead, 3, {{112, 113}, {888, 890}}},
    {"890-890\n888-889\n", LineRead, 2, {{888, 890}}},
    {"\n\n\n", LineRead, 3, {}},
    {std::string(255, ' ') + "\n7\n", LineRead, 2, {{7, 7}}}, // the longest line
    {"# " + std::string(253, 'x') + "\n", LineRead, 1, {}},
    // not a port or range
    {"888 890\n", LineNotPortOrRange, 1, {}},
    {"888 - 890\n", LineNotPortOrRange, 1, {}},
    {"888-\n", LineNotPortOrRange, 1, {}},
    {"-890\n", LineNotPortOrRange, 1, {}},
    {"-\n", LineNotPortOrRange, 1, {}},
    {"1-2-3\n", LineNotPortOrRange, 1, {}},
    {"888--890\n", LineNotPortOrRange, 1, {}},
    {"0x378\n", LineNotPortOrRange, 1, {}},
    {"+888\n", LineNotPortOrRange, 1, {}},
    {"888,889\n", LineNotPortOrRange, 1, {}},
    {"888\r\n", LineNotPortOrRange, 1, {}}, // a DOS line end is named, not guessed
    {"888\n\n889 ports\n", LineNotPortOrRange, 3, {}},
    {"all\n", LineNotPortOrRange, 1, {}},
    {std::string("88\0" "8\n", 5), LineNotPortOrRange, 1, {}},
    {std::string("888\n\0\n", 6), LineNotPortOrRange, 2, {}},
    {"\xef\xbc\x98\n", LineNotPortOrRange, 1, {}},
    // out of range or reversed
    {"1024\n", LineTooLarge, 1, {}},
    {"0-1024\n", LineTooLarge, 1, {}},
    {"1024-1023\n", LineTooLarge, 1, {}},
    {"888\n4294968184\n", LineTooLarge, 2, {}}, // 2^32 + 888 stays too large
    {"99999999999999999999-1\n", LineTooLarge, 1, {}},
    {"890-888\n", LineReversed, 1, {}},
    {"1-0\n", LineReversed, 1, {}},
    // overlong lines, comments and blanks counted
    {std::string(256, ' ') + "\n", LineTooLong, 1, {}},
    {"1\n2\n# " + std::string(254, 'x') + "\n", LineTooLong, 3, {}},
    {"888\n" + std::string(5000, '8'), LineTooLong, 2, {}},
    // the first bad line decides
    {"1024\nx\n", LineTooLarge, 1, {}},
    {"x\n1024\n", LineNotPortOrRange, 1, {}},
};

// A failing case names its list as written in the table, escapes and all,
// with the answer it wants; GoogleTest would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << "list \"";
    for (char ch : c.text.substr(0, 60)) {
        if (ch == '\n')
            *os << "\\n";
        else if (ch == '\t')
            *os << "\\t";
        else if (ch == '\r')
            *os << "\\r";
        else if (ch == '"' || ch == '\\')
            *os << '\\' << ch;
        else if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126)
            *os << "\\x" << "0123456789abcdef"[(ch >> 4) & 15] << "0123456789abcdef"[ch & 15];
        else
            *os << ch;
    }
    *os << (c.text.size() > 60 ? "\"... (" : "\" (") << c.text.size() << " bytes), wanting ";
    if (c.fault == LineRead)
        *os << "it read whole, " << c.line << " lines";
    else
        *os << "\"" << PortLineFaultText[c.fault] << "\" at line " << c.line;
}

class ReadPortListTest : public testing::TestWithParam<Case> {};

TEST_P(ReadPortListTest, NamesThePortsOrTheBadLine)
{
    const Case& c = GetParam();
    unsigned char named[PortSetSize];
    int line = -1;
    PortLineFault fault = ReadPortList(c.text.data(), c.text.size(), named, &line);
    ASSERT_EQ(fault, c.fault) << testing::PrintToString(c);
    EXPECT_EQ(line, c.line) << testing::PrintToString(c);
    if (fault != LineRead)
        return;
    for (int port = 0; port <= HighestPort; ++port) {
        bool expected = false;
        for (const Range& range : c.named)
            expected = expected || (port >= range.first && port <= range.last);
        EXPECT_EQ(PortNamed(named, port), expected) << "port " << port << " of " << testing::PrintToString(c);
    }
}

// ioport-why reads a list again, once the program found it whole, for the
// port asked about: its reader (ports_named, taken from the script the
// build made, IOPORT_WHY) must name the same ports from every whole list.
TEST_P(ReadPortListTest, IoportWhyNamesTheSamePorts)
{
    const Case& c = GetParam();
    const char* why = getenv("IOPORT_WHY");
    if (why == nullptr)
        GTEST_SKIP() << "IOPORT_WHY names no ioport-why";
    if (c.fault != LineRead)
        GTEST_SKIP() << "ioport-why reads only a list the program found whole";
    char path[] = "/tmp/port_list_test.XXXXXX";
    int file = mkstemp(path);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, c.text.data(), c.text.size()), static_cast<ssize_t>(c.text.size()));
    close(file);
    std::string command = std::string("sh -c 'eval \"$(sed -n \"/^ports_named() {/,/^}/p\" \"$0\")\" && "
                                      "ports_named \"$1\"' '") + why + "' '" + path + "'";
    FILE* output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::set<int> named;
    int port;
    while (fscanf(output, "%d", &port) == 1)
        named.insert(port);
    int status = pclose(output);
    unlink(path);
    ASSERT_EQ(status, 0) << command;
    std::set<int> expected;
    for (const Range& range : c.named)
        for (int each = range.first; each <= range.last; ++each)
            expected.insert(each);
    EXPECT_EQ(named, expected) << "list \"" << c.text.substr(0, 60) << "\"";
}

INSTANTIATE_TEST_SUITE_P(Table, ReadPortListTest, testing::ValuesIn(Cases));

// A list read after another names only its own ports.
TEST(ReadPortList, ForgetsAnEarlierList)
{
    unsigned char named[PortSetSize];
    int line;
    ReadPortList("0-1023\n", 7, named, &line);
    ASSERT_EQ(ReadPortList("5\n", 2, named, &line), LineRead);
    EXPECT_TRUE(PortNamed(named, 5));
    EXPECT_FALSE(PortNamed(named, 4));
    EXPECT_FALSE(PortNamed(named, 1023));
}

} // namespace
