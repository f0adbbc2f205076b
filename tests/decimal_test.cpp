// SPDX-License-Identifier: ISC
// The decimal reader, one table: what is a numeral, and what it is worth.
#include "../src/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct Case {
    std::string text;
    int expected;
};

std::string Repeat(char c, size_t count) { return std::string(count, c); }

const int Saturated = INT_MAX;

const Case Cases[] = {
    // plain numerals
    {"0", 0},
    {"7", 7},
    {"888", 888},
    {"0888", 888},
    {"1023", 1023},
    {"1024", 1024}, // the reader knows no ranges: the caller rejects it
    {"255", 255},
    {"256", 256},
    // Exact up to the largest int, whatever the last digit: the test that
    // stops overflow must not saturate a numeral that still fits.
    {"2147483639", 2147483639},
    {"2147483640", 2147483640},
    {"2147483646", 2147483646},
    {"2147483647", 2147483647},
    {"02147483647", 2147483647},
    // too large for an int: stays above every range, never wraps
    {"2147483648", Saturated},
    {"2147483650", Saturated},
    {"21474836470", Saturated},
    {"4294967296", Saturated},
    {"4294968184", Saturated}, // 2^32 + 888 must not read as 888
    {"99999999999999999999", Saturated},
    {Repeat('9', 300), Saturated},
    // long texts are judged whole
    {Repeat('0', 300), 0},
    {Repeat('0', 253) + "888", 888},
    {Repeat('0', 297) + "888", 888},
    {Repeat('0', 255) + "a", -1},
    {Repeat('9', 300) + "x", -1},
    {Repeat('0', 1000) + "1", 1},
    // not numerals
    {"", -1},
    {" 888", -1},
    {"888 ", -1},
    {"8 88", -1},
    {"\t888", -1},
    {"888\n", -1},
    {"+888", -1},
    {"-888", -1},
    {"-0", -1},
    {"-", -1},
    {"+", -1},
    {"88a8", -1},
    {"888a", -1},
    {"a888", -1},
    {"0x378", -1},
    {"378h", -1},
    {"1e3", -1},
    {"8.0", -1},
    {"8,0", -1},
    {"\xb3", -1},           // a byte above 127 (signed char must not fool the test)
    {"8\xb8", -1},
    {"\xd9\xa3", -1},       // ARABIC-INDIC DIGIT THREE in UTF-8
    {"\xef\xbc\x98", -1},   // FULLWIDTH DIGIT EIGHT
    {"/", -1},              // the bytes just outside '0'..'9'
    {":", -1},
};

class ReadDecimalArgumentTest : public testing::TestWithParam<Case> {};

TEST_P(ReadDecimalArgumentTest, GivesTheValueOrMinusOne)
{
    const Case& c = GetParam();
    EXPECT_EQ(ReadDecimalArgument(c.text.c_str()), c.expected)
        << "text of " << c.text.size() << " bytes: \"" << c.text.substr(0, 40) << "\"";
}

INSTANTIATE_TEST_SUITE_P(Table, ReadDecimalArgumentTest, testing::ValuesIn(Cases));

} // namespace

namespace {

// The same reader on a counted text: the count, not a NUL byte, ends it.
TEST(ReadDecimal, ReadsExactlyTheCountedBytes)
{
    EXPECT_EQ(ReadDecimal("8889", 3), 888);
    EXPECT_EQ(ReadDecimal("888", 0), -1);
    EXPECT_EQ(ReadDecimal(std::string("88\0" "8", 4).data(), 4), -1);
    EXPECT_EQ(ReadDecimal("1023-1024", 4), 1023);
}

} // namespace
