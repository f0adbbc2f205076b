// SPDX-License-Identifier: ISC
// The run-time error record, the end of the process and the report:
//
//   Runtime error 216 at $08049A3C
//     $08049A3C
//     $08049B10      one line per active call, innermost first
//     $08049C02
//   (empty line)
#include "runtime.h"

#include "../arch/syscall.h"

namespace {

const unsigned long WordSize = sizeof(unsigned long);
const int StandardError = 2;
const unsigned long TerminalQuery = 0x5401; // TCGETS
// Walk lines after which the walk stops: a terminal gets a screenful.
const unsigned TerminalWalkLimit = 8;
const unsigned WalkLimit = 256;

unsigned short ErrorNumber;
unsigned long ErrorAddress;
unsigned long ErrorFrame;

// Room for the longest report: the first line, 258 address lines of at most
// 20 characters and the empty line.
char Report[64 + 258 * 20 + 1];
unsigned long ReportLength;

void Append(const char* text)
{
    while (*text != '\0')
        Report[ReportLength++] = *text++;
}

void AppendDecimal(unsigned number)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0)
        Report[ReportLength++] = digits[--count];
}

// An address as upper-case hexadecimal with leading zeros, as many digits as
// an address has on this architecture.
void AppendAddress(unsigned long address)
{
    for (int shift = static_cast<int>(WordSize * 8) - 4; shift >= 0; shift -= 4)
        Report[ReportLength++] = "0123456789ABCDEF"[(address >> shift) & 15];
}

void AppendAddressLine(unsigned long address)
{
    Append("  $");
    AppendAddress(address);
    Append("\n");
}

bool StandardErrorIsTerminal()
{
    unsigned char settings[64];
    return SystemCall(__NR_ioctl, StandardError, static_cast<long>(TerminalQuery),
                      reinterpret_cast<long>(settings)) == 0;
}

// Follows the saved frame pointers outwards from the error frame: each frame
// holds the caller's frame pointer and, above it, the return address. The
// chain may be corrupt, so only frames between this routine's own frame and
// the top of the stack are read (that span is mapped), and only outward
// steps are followed: the walk ends, whatever it finds.
__attribute__((noinline)) void AppendCallLines()
{
    const unsigned limit = StandardErrorIsTerminal() ? TerminalWalkLimit : WalkLimit;
    const unsigned long lowest = reinterpret_cast<unsigned long>(__builtin_frame_address(0));
    unsigned long frame = ErrorFrame;
    if (frame <= lowest || frame >= StackTop)
        return;
    for (unsigned lines = 0;;) {
        const unsigned long* words = reinterpret_cast<const unsigned long*>(frame);
        unsigned long returnAddress = words[1];
        if (returnAddress == 0)
            return;
        AppendAddressLine(returnAddress);
        ++lines;
        unsigned long next = words[0];
        if (next == 0 || next <= frame || next >= StackTop || lines > limit)
            return;
        frame = next;
    }
}

void WriteReport()
{
    ReportLength = 0;
    Append("Runtime error ");
    AppendDecimal(ErrorNumber);
    Append(" at $");
    AppendAddress(ErrorAddress);
    Append("\n");
    AppendAddressLine(ErrorAddress);
    AppendCallLines();
    Append("\n");
    WriteToStandardError(Report, ReportLength);
}

} // namespace

void RaiseRunError(unsigned short number, unsigned long address, unsigned long frame)
{
    ErrorNumber = number;
    ErrorAddress = address;
    ErrorFrame = frame;
    EndProcess(number);
}

void EndProcess(int status)
{
    if (ErrorAddress != 0)
        WriteReport();
    // Nothing is buffered for output: every write has already been made.
    for (;;)
        SystemCall(__NR_exit_group, status);
}
