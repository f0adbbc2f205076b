// SPDX-License-Identifier: ISC
// The run-time error record and its report:
//
//   Runtime error 216 at $08049A3C
//     $08049A3C
//     $08049B10      one line per active call, innermost first
//     $08049C02
//   (empty line)
#include "runtime.h"

#include "../arch/syscall.h"

#include <asm/ioctls.h>

unsigned long StackTop;

namespace {

const unsigned long WordSize = sizeof(unsigned long);
// Call lines at most, after the line of the faulting instruction: a terminal
// gets a screenful, anything else the walk of a deep recursion.
const unsigned TerminalCallLines = 9;
const unsigned CallLines = 257;

unsigned short ErrorNumber;
unsigned long ErrorAddress;
unsigned long ErrorFrame;

// Room for the longest report: the first line with the largest number, the
// faulting instruction's line, CallLines call lines and the empty line.
const unsigned long AddressLineSize = sizeof "  $" - 1 + 2 * WordSize + 1;
const unsigned long FirstLineSize = sizeof "Runtime error 65535 at $" - 1 + 2 * WordSize + 1;
char Report[FirstLineSize + (1 + CallLines) * AddressLineSize + 1];
unsigned long ReportLength;

// Every byte of the report goes through here; a full buffer drops the rest.
void Put(char character)
{
    if (ReportLength < sizeof Report)
        Report[ReportLength++] = character;
}

void Append(const char* text)
{
    while (*text != '\0')
        Put(*text++);
}

void AppendDecimal(unsigned number)
{
    char digits[10];
    unsigned count = DecimalDigits(number, digits);
    for (unsigned i = 0; i < count; ++i)
        Put(digits[i]);
}

// An address as upper-case hexadecimal with leading zeros, as many digits as
// an address has on this architecture.
void AppendAddress(unsigned long address)
{
    for (int shift = static_cast<int>(WordSize * 8) - 4; shift >= 0; shift -= 4)
        Put("0123456789ABCDEF"[(address >> shift) & 15]);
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
    return SystemCall(__NR_ioctl, StandardError, TCGETS,
                      reinterpret_cast<long>(settings)) == 0;
}

// Follows the saved frame pointers outwards from the error frame: each frame
// holds the caller's frame pointer and, above it, the return address. Every
// routine of ours has such a frame, leaves included, because the build
// compiles it with -pg (see mcount.S). The chain may be corrupt, so only
// frames between this routine's own frame and the top of the stack are read
// (that span is mapped), and only outward steps are followed: the walk ends,
// whatever it finds.
__attribute__((noinline)) void AppendCallLines()
{
    const unsigned limit = StandardErrorIsTerminal() ? TerminalCallLines : CallLines;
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
        if (next == 0 || next <= frame || next >= StackTop || lines == limit)
            return;
        frame = next;
    }
}

} // namespace

unsigned DecimalDigits(unsigned number, char* text)
{
    char reversed[10];
    unsigned count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    for (unsigned i = 0; i < count; ++i)
        text[i] = reversed[count - 1 - i];
    return count;
}

void WriteRunErrorReport()
{
    if (ErrorAddress == 0)
        return;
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

void RecordRunError(unsigned short number, unsigned long address, unsigned long frame)
{
    ErrorNumber = number;
    ErrorAddress = address;
    ErrorFrame = frame;
}
