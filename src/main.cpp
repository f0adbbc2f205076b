// SPDX-License-Identifier: ISC
// ioport: moves one byte between the shell and a processor I/O port.
//
//   ioport               probe: may this process use ports 888 to 890?
//   ioport PORT          read: the byte at PORT becomes the exit status
//   ioport PORT BYTE     write: BYTE goes to PORT, status 0
//
// Arguments after the second are ignored. A bad argument ends the process
// with status 2 and one line on standard error; a refused port instruction
// ends it with run-time error 216.
#include "arch/syscall.h"
#include "command.h"
#include "decimal.h"
#include "port.h"
#include "runtime/program.h"

int PortNumber;
int ByteValue;

namespace {

template <unsigned long Size>
[[noreturn]] void RejectArgument(const char (&message)[Size])
{
    WriteToStandardError(message, Size - 1);
    EndProcess(BadArgumentStatus);
}

long RequestPortAccess(int firstPort, int portCount)
{
    return SystemCall(__NR_ioperm, firstPort, portCount, 1);
}

} // namespace

int Main(int argumentCount, char** arguments)
{
    if (argumentCount < 1)
        return RequestPortAccess(ProbeFirstPort, ProbePortCount) != 0 ? 1 : 0;

    // The port number is judged before any request, so a bad one never
    // reaches the kernel or the hardware.
    PortNumber = ReadDecimalArgument(arguments[0]);
    if (PortNumber < 0)
        RejectArgument(InvalidPortText);
    if (PortNumber > HighestPort)
        RejectArgument(LargePortText);

    // A refusal is not examined here: the port instruction that follows
    // faults, and the run-time error report tells the user.
    RequestPortAccess(PortNumber, 1);

    if (argumentCount < 2)
        return InByte(static_cast<unsigned short>(PortNumber));

    ByteValue = ReadDecimalArgument(arguments[1]);
    if (ByteValue < 0)
        RejectArgument(InvalidByteText);
    if (ByteValue > HighestByte)
        RejectArgument(LargeByteText);

    OutByte(static_cast<unsigned short>(PortNumber), static_cast<unsigned char>(ByteValue));
    return 0;
}
