// SPDX-License-Identifier: ISC
// The administrator's list of the ports that members of the access group
// may use: one port or FIRST-LAST range per line, in decimal as the command
// line takes it, with blanks around it, `#` comments and empty lines allowed.
//
//   # the parallel port's three registers
//   888-890
//   112-113    # CMOS, for the clock
#pragma once

#include "command.h"

// A longer file or line is refused, not read in part (macros too, for the
// texts that name them).
#define IOPORT_LIST_LIMIT 4096
#define IOPORT_LINE_LIMIT 255
const unsigned long PortListLimit = IOPORT_LIST_LIMIT;
const unsigned long PortLineLimit = IOPORT_LINE_LIMIT;

// One bit per port, set when the list names it.
const int PortSetSize = (HighestPort + 1) / 8;

// What is wrong with a line; the texts are PortLineFaultText's.
enum PortLineFault { LineRead, LineNotPortOrRange, LineTooLarge, LineReversed, LineTooLong };
extern const char* const PortLineFaultText[];

// Reads the `length` bytes of a list into `named` (PortSetSize bytes). On
// the first bad line it stops, gives that line's number (from 1) in `line`
// and its fault; `named` is then no answer at all. A whole list gives
// LineRead.
PortLineFault ReadPortList(const char* text, unsigned long length, unsigned char* named, int* line);

inline bool PortNamed(const unsigned char* named, int port)
{
    return (named[port / 8] >> (port % 8) & 1) != 0;
}
