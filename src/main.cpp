// SPDX-License-Identifier: ISC
// ioport: moves one byte between the shell and a processor I/O port.
//
//   ioport               probe: may this process use ports 888 to 890?
//   ioport PORT          read: the byte at PORT becomes the exit status
//   ioport PORT BYTE     write: BYTE goes to PORT, status 0
//
// Arguments after the second are ignored. A bad argument, or an option
// (which it takes none of), ends the process with status 2 and one line on
// standard error; a refused port instruction
// ends it with run-time error 216. A member of the access group asks only
// for the ports the administrator's list names (port_grant.cpp).
#include "arch/syscall.h"
#include "command.h"
#include "decimal.h"
#include "port.h"
#include "port_grant.h"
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

int ReadByteArgument(const char* text)
{
    int value = ReadDecimalArgument(text);
    if (value < 0)
        RejectArgument(InvalidByteText);
    if (value > HighestByte)
        RejectArgument(LargeByteText);
    return value;
}

} // namespace

int Main(int argumentCount, char** arguments)
{
    // The probe is a question: a port the list leaves out is answered 1
    // without a word.
    if (argumentCount < 1)
        return (!PortListMayBind() || ListAllowsPorts(ProbeFirstPort, ProbePortCount, false)) &&
                       RequestPortAccess(ProbeFirstPort, ProbePortCount) == 0
                   ? 0
                   : 1;

    // The port number is judged before any request, so a bad one never
    // reaches the kernel or the hardware.
    if (IsOption(arguments[0]))
        RejectArgument(UsageText);
    PortNumber = ReadDecimalArgument(arguments[0]);
    if (PortNumber < 0)
        RejectArgument(InvalidPortText);
    if (PortNumber > HighestPort)
        RejectArgument(LargePortText);

    // A process the list may bind has its byte judged before the list is read,
    // so that a bad argument is named as such, whatever the list says.
    const bool mayBind = PortListMayBind();
    if (argumentCount >= 2 && mayBind)
        ByteValue = ReadByteArgument(arguments[1]);

    // The kernel's refusal is not examined here: the port instruction that
    // follows faults, and the run-time error report tells the user. The
    // list's refusal also takes back any access to the port the process was
    // started with, so that the instruction faults all the same.
    if (!mayBind || ListAllowsPorts(PortNumber, 1, true))
        RequestPortAccess(PortNumber, 1);
    else
        DropInheritedAccess(PortNumber);

    if (argumentCount < 2)
        return InByte(static_cast<unsigned short>(PortNumber));

    // Every other process has its byte judged after the request, as ever.
    if (!mayBind)
        ByteValue = ReadByteArgument(arguments[1]);

    OutByte(static_cast<unsigned short>(PortNumber), static_cast<unsigned char>(ByteValue));
    return 0;
}
