// SPDX-License-Identifier: ISC
// What the decimal reader must answer, worked out another way: on the digit
// string itself, with the leading zeros stripped, instead of by arithmetic.
#pragma once

#include <algorithm>
#include <string>

struct Expected {
    bool numeral;      // false: the reader must give -1
    bool exact;        // the value must be exactly `value`
    long long value;   // the numeral's value when exact
};

inline Expected ExpectedReading(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return {false, false, -1};
    std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
    // Up to nine digits always fit, and the reader must give the value;
    // longer numerals are all above 1023, and the reader must say so.
    if (digits.size() > 9)
        return {true, false, 0};
    return {true, true, digits.empty() ? 0 : std::stoll(digits)};
}

// Whether a reading of `text` obeys the oracle.
inline bool ReadingIsRight(const std::string& text, long long reading)
{
    Expected expected = ExpectedReading(text);
    if (!expected.numeral)
        return reading == -1;
    if (expected.exact)
        return reading == expected.value;
    return reading > 1023;
}
