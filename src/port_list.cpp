// SPDX-License-Identifier: ISC
#include "port_list.h"

#include "decimal.h"

// Turns a port list's text into a bit set. ReadPortList cuts the text at newlines, and
// ReadPortLine drops comment and blanks, reads one or two numerals and sets their bits. A fault
// ends the reading at once and indexes these texts, so their order must match PortLineFault's.
const char* const PortLineFaultText[] = {
    "",
    "not a port or range (expected PORT or FIRST-LAST)",
    "port number too large " IOPORT_PORT_RANGE,
    "range reversed (FIRST above LAST)",
    "line too long (more than " IOPORT_TEXT(IOPORT_LINE_LIMIT) " bytes)",
};

namespace {

bool Blank(char character)
{
    return character == ' ' || character == '\t';
}

// One line, without its newline, into `named`.
PortLineFault ReadPortLine(const char* text, unsigned long length, unsigned char* named)
{
    // Measured before the comment is cut off, so a long comment counts too.
    if (length > PortLineLimit)
        return LineTooLong;
    unsigned long end = 0;
    while (end < length && text[end] != '#')
        ++end;
    unsigned long start = 0;
    while (start < end && Blank(text[start]))
        ++start;
    while (end > start && Blank(text[end - 1]))
        --end;
    if (start == end)
        return LineRead;
    // Splits at the first dash: "5-" leaves an empty numeral and "1-2-3" leaves "2-3", both
    // refused as -1.
    unsigned long dash = start;
    while (dash < end && text[dash] != '-')
        ++dash;
    // A single port is a range of one: both ends read the same numeral.
    int first = ReadDecimal(text + start, dash - start);
    int last = dash == end ? first : ReadDecimal(text + dash + 1, end - dash - 1);
    if (first < 0 || last < 0)
        return LineNotPortOrRange;
    if (first > HighestPort || last > HighestPort)
        return LineTooLarge;
    if (first > last)
        return LineReversed;
    // The checks above keep the index inside `named`. Port 890 sets bit 2 of byte 111; overlapping
    // ranges merely set bits again.
    for (int port = first; port <= last; ++port)
        named[port / 8] = static_cast<unsigned char>(named[port / 8] | 1 << (port % 8));
    return LineRead;
}

} // namespace

PortLineFault ReadPortList(const char* text, unsigned long length, unsigned char* named, int* line)
{
    for (int byte = 0; byte < PortSetSize; ++byte)
        named[byte] = 0;
    *line = 0;
    // A last line without its newline counts like any other.
    while (length > 0) {
        ++*line;
        unsigned long size = 0;
        while (size < length && text[size] != '\n')
            ++size;
        PortLineFault fault = ReadPortLine(text, size, named);
        if (fault != LineRead)
            return fault;
        // Steps over the newline only if there is one, else `length` would wrap below zero.
        if (size < length)
            ++size;
        text += size;
        length -= size;
    }
    return LineRead;
}
