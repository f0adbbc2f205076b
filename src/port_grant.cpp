// SPDX-License-Identifier: ISC
#include "port_grant.h"

#include "arch/syscall.h"
#include "port_list.h"
#include "runtime/program.h"

#include <asm-generic/errno-base.h>
#include <asm/fcntl.h>
#include <linux/auxvec.h>
#include <linux/capability.h>
#include <linux/fcntl.h>
#include <linux/stat.h>

// Where the list is: the install's system configuration folder, fixed when
// the program is built, so that nobody who runs it can point it elsewhere.
#ifndef IOPORT_PORT_LIST
#error "IOPORT_PORT_LIST names the port list"
#endif
const char PortListPath[] = IOPORT_PORT_LIST;

namespace {

// Whether the list binds this process: not known until asked (zero, so that
// the executable holds no data section).
enum { NotAsked, Unbound, Bound } Binding;

// One line of text, written at once.
char Line[sizeof PortListPath + 160];
unsigned long LineLength;

void Append(const char* text)
{
    while (*text != '\0' && LineLength < sizeof Line - 1)
        Line[LineLength++] = *text++;
}

void AppendDecimal(unsigned number)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0 && LineLength < sizeof Line - 1)
        Line[LineLength++] = digits[--count];
}

void WriteLine()
{
    Line[LineLength++] = '\n';
    WriteToStandardError(Line, LineLength);
    LineLength = 0;
}

// "ioport: LIST: WHY; no port is granted", with a line number when given.
bool RefuseAll(const char* why, int line = 0)
{
    Append("ioport: ");
    Append(PortListPath);
    if (line > 0) {
        Append(":");
        AppendDecimal(static_cast<unsigned>(line));
    }
    Append(": ");
    Append(why);
    Append("; no port is granted");
    WriteLine();
    return false;
}

// Reads the list into `named`, or says why it grants nothing. Whatever is
// wrong grants nothing: a list that is not root's alone could have been
// written by a member, and half a list is not what the administrator wrote.
bool ReadList(unsigned char* named)
{
    // Non-blocking, so that a FIFO put in its place cannot hold the call;
    // it is then refused as not a regular file.
    long file = SystemCall(__NR_open, reinterpret_cast<long>(PortListPath),
                           O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file == -ENOENT)
        return RefuseAll("does not exist");
    if (file < 0)
        return RefuseAll("cannot be opened");
    struct statx status;
    if (SystemCall(__NR_statx, file, reinterpret_cast<long>(""), AT_EMPTY_PATH,
                   STATX_TYPE | STATX_MODE | STATX_UID | STATX_SIZE, reinterpret_cast<long>(&status)) != 0)
        return RefuseAll("cannot be examined");
    if ((status.stx_mode & S_IFMT) != S_IFREG)
        return RefuseAll("not a regular file");
    if (status.stx_uid != 0)
        return RefuseAll("not owned by root");
    if ((status.stx_mode & (S_IWGRP | S_IWOTH)) != 0)
        return RefuseAll("writable by group or others");
    if (status.stx_size > PortListLimit)
        return RefuseAll("larger than 4096 bytes");
    // One byte more than the size: a list that grew since is no whole one.
    char text[PortListLimit + 1];
    long size = SystemCall(__NR_read, file, reinterpret_cast<long>(text), sizeof text);
    if (size < 0)
        return RefuseAll("cannot be read");
    if (static_cast<unsigned long long>(size) != status.stx_size)
        return RefuseAll("changed while it was read");
    int line;
    PortLineFault fault = ReadPortList(text, static_cast<unsigned long>(size), named, &line);
    if (fault != LineRead)
        return RefuseAll(PortLineFaultText[fault], line);
    return true;
}

} // namespace

bool BoundByPortList()
{
    if (Binding != NotAsked)
        return Binding == Bound;
    // The kernel marks an exec that raised the process's privileges
    // (AT_SECURE): for this program, one whose file capability gave
    // CAP_SYS_RAWIO to a user who is not root. Root's exec is never marked.
    // A caller that could hand the capability on (in its inheritable set,
    // which a service's ambient capabilities need) held the access before
    // and is not bound. A member cannot put it there without holding it.
    Binding = Unbound;
    if (AuxiliaryValue(AT_SECURE) != 0) {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
        // Unknown is bound: the list is the safe answer.
        if (SystemCall(__NR_capget, reinterpret_cast<long>(&header), reinterpret_cast<long>(sets)) != 0 ||
            (sets[CAP_TO_INDEX(CAP_SYS_RAWIO)].inheritable & CAP_TO_MASK(CAP_SYS_RAWIO)) == 0)
            Binding = Bound;
    }
    return Binding == Bound;
}

bool MayAskForPorts(int first, int count, bool say)
{
    if (!BoundByPortList())
        return true;
    unsigned char ports[PortSetSize];
    if (!ReadList(ports))
        return false;
    for (int port = first; port < first + count; ++port) {
        if (!PortNamed(ports, port)) {
            if (say) {
                Append("ioport: port ");
                AppendDecimal(static_cast<unsigned>(port));
                Append(" is not in ");
                Append(PortListPath);
                WriteLine();
            }
            return false;
        }
    }
    return true;
}
