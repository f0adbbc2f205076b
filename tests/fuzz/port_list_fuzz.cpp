// SPDX-License-Identifier: ISC
// libFuzzer target: the port list's reader against an oracle that works on
// strings: lines split, comments cut, blanks trimmed, a regular expression
// for the form and the decimal oracle for each number.
#include "../../src/port_list.h"
#include "oracle.h"

#include <regex>
#include <set>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

// For a fault, line is the number of the bad line counted from 1 and named is empty; otherwise
// line is the count of lines read.
struct Answer {
    PortLineFault fault;
    int line;
    std::set<int> named;
};

// A number of the list: its value, or 1024 for any value above 1023.
long long Value(const std::string& digits)
{
    Expected expected = ExpectedReading(digits);
    // A numeral with more than nine significant digits comes back inexact with value 0, so exact
    // has to be tested first, or 99999999999 would pass for port 0.
    return expected.exact && expected.value <= HighestPort ? expected.value : HighestPort + 1;
}

Answer ExpectedAnswer(const std::string& text)
{
    Answer answer = {LineRead, 0, {}};
    static const std::regex form("([0-9]+)(-([0-9]+))?");
    size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline ends at the text's end, while "888\n" is one line, not
        // two.
        size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++answer.line;
        // Measured before the comment is cut, so comments and blanks count towards the limit.
        if (line.size() > PortLineLimit)
            return {LineTooLong, answer.line, {}};
        line = line.substr(0, line.find('#'));
        line.erase(0, std::min(line.find_first_not_of(" \t"), line.size()));
        // On an emptied line the search gives npos, and npos + 1 wraps to 0, which erases nothing.
        line.erase(line.find_last_not_of(" \t") + 1);
        if (line.empty())
            continue;
        std::smatch match;
        if (!std::regex_match(line, match, form))
            return {LineNotPortOrRange, answer.line, {}};
        long long first = Value(match[1]);
        long long last = match[3].matched ? Value(match[3]) : first;
        // Tested before the order, so 1024-1023 is too large rather than reversed.
        if (first > HighestPort || last > HighestPort)
            return {LineTooLarge, answer.line, {}};
        if (first > last)
            return {LineReversed, answer.line, {}};
        for (long long port = first; port <= last; ++port)
            answer.named.insert(static_cast<int>(port));
    }
    return answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    unsigned char named[PortSetSize];
    int line;
    PortLineFault fault = ReadPortList(text.data(), text.size(), named, &line);
    Answer expected = ExpectedAnswer(text);
    bool right = fault == expected.fault && line == expected.line;
    // The ports are compared only for a list read whole, and the first mismatch ends the loop.
    for (int port = 0; right && fault == LineRead && port <= HighestPort; ++port)
        right = PortNamed(named, port) == (expected.named.count(port) != 0);
    if (!right) {
        fprintf(stderr, "wrong answer %d at line %d (want %d at line %d) for a list of %zu bytes\n",
                fault, line, expected.fault, expected.line, size);
        // libFuzzer takes the abort as a crash and keeps the input.
        abort();
    }
    return 0;
}
