// SPDX-License-Identifier: ISC
// The command line's limits and answers, shared by the executable, the bash
// builtin and the benchmark's programs, so that all take and refuse the same
// arguments in the same words. A fixed text per failure: the argument
// itself is never echoed, as it can hold terminal control codes. The limits
// are macros as well, so that the texts are made from them. C and C++ alike.
#pragma once

#define IOPORT_HIGHEST_PORT 1023
#define IOPORT_HIGHEST_BYTE 255
#define IOPORT_TEXT(number) IOPORT_DIGITS(number)
#define IOPORT_DIGITS(number) #number

// The three registers of a PC's first parallel port.
static const int ProbeFirstPort = 888;
static const int ProbePortCount = 3;
// The PC's legacy devices; scripts rely on a larger number being refused.
static const int HighestPort = IOPORT_HIGHEST_PORT;
static const int HighestByte = IOPORT_HIGHEST_BYTE;
static const int BadArgumentStatus = 2;

#define IOPORT_PORT_RANGE "(expected 0 to " IOPORT_TEXT(IOPORT_HIGHEST_PORT) ")"
#define IOPORT_BYTE_RANGE "(expected 0 to " IOPORT_TEXT(IOPORT_HIGHEST_BYTE) ")"
static const char InvalidPortText[] = "ioport: invalid port number " IOPORT_PORT_RANGE "\n";
static const char LargePortText[] = "ioport: port number too large " IOPORT_PORT_RANGE "\n";
static const char InvalidByteText[] = "ioport: invalid byte value " IOPORT_BYTE_RANGE "\n";
static const char LargeByteText[] = "ioport: byte value too large " IOPORT_BYTE_RANGE "\n";
// An option, not a number: "-" and a letter or another "-" ("-1" is a
// number, if an invalid one). The executable and the builtin take none.
static inline int IsOption(const char* text)
{
    return text[0] == '-' && text[1] != '\0' && (text[1] < '0' || text[1] > '9');
}
// What an option (-h, --help, --version, ...) gets: the program takes none.
static const char UsageText[] =
    "ioport: usage: ioport [PORT [BYTE]]; man ioport tells more, and ioport-why PORT why a port is refused\n";
