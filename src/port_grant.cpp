// SPDX-License-Identifier: ISC
#include "port_grant.h"

#include "arch/syscall.h"
#include "port_list.h"
#include "runtime/program.h"

#include <asm-generic/errno.h>
#include <asm/fcntl.h>
#include <linux/fcntl.h>
#include <linux/stat.h>

// Where the list is: the install's system configuration directory, fixed
// when the program is built, so that nobody who runs it can point it
// elsewhere.
#ifndef IOPORT_PORT_LIST
#error "IOPORT_PORT_LIST names the port list"
#endif
const char PortListPath[] = IOPORT_PORT_LIST;
static_assert(IOPORT_PORT_LIST[0] == '/', "the port list's path is absolute");

namespace {

// One line of text, written at once: the list's path, a directory on it,
// and the longest reason with its advice.
char Line[2 * sizeof PortListPath + 256];
unsigned long LineLength;

void Append(const char* text)
{
    while (*text != '\0' && LineLength < sizeof Line - 1)
        Line[LineLength++] = *text++;
}

void AppendDecimal(unsigned number)
{
    char digits[11];
    digits[DecimalDigits(number, digits)] = '\0';
    Append(digits);
}

// Every refusal names where its cause and remedy are told: ioport-why, for
// the port asked about (none for the probe's three).
void AppendAdvice(int first, int count)
{
    Append(" (ioport-why ");
    if (count == 1) {
        AppendDecimal(static_cast<unsigned>(first));
        Append(" ");
    }
    Append("tells what to do)");
}

void WriteLine()
{
    Line[LineLength++] = '\n';
    WriteToStandardError(Line, LineLength);
    LineLength = 0;
}

// What the examinations below must be told; a filesystem that leaves any
// of it out (an owner it cannot report reads as 0, root) is not trusted.
const unsigned Examined = STATX_TYPE | STATX_MODE | STATX_UID;

// Why a file on the list's path is not as root alone could have left it:
// of the type it must be, root's, and writable by nobody else. A chmod does
// not mend a list someone else could write: a descriptor they opened for
// writing while they could still writes, and so the advice is a new file.
const char* NotRootsAlone(const struct statx& status, unsigned type)
{
    if ((status.stx_mask & Examined) != Examined)
        return "cannot be examined";
    if ((status.stx_mode & S_IFMT) == S_IFLNK)
        return "a symbolic link";
    if ((status.stx_mode & S_IFMT) != type)
        return type == S_IFDIR ? "not a directory" : "not a regular file";
    if (status.stx_uid != 0)
        return "not owned by root";
    if ((status.stx_mode & (S_IWGRP | S_IWOTH)) != 0)
        return type == S_IFDIR ? "writable by group or others (make it root's alone, then write a new list "
                                 "and rename it into place)"
                               : "writable by group or others (write a new list and rename it into place)";
    return nullptr;
}

// The directory on the list's path that is at fault, for the line; empty
// when the fault is the list's own.
char Directory[sizeof PortListPath];

// A member who can write any directory on the list's path can put there a
// link to, or a new name for, another root-owned file that reads as a list.
// So each directory from / down to the list's own must be a directory (not
// a link to one), root's, and writable by nobody else; a sticky bit does
// not help, as the member's own entries stay the member's. Each is examined
// without following a link, from the top down: once one has passed, only
// root can change what its entries name, so the next one examined is the
// one the open goes through.
const char* CheckDirectories()
{
    for (unsigned long end = 0; PortListPath[end] != '\0'; ++end) {
        // Directory holds the path up to `end`: "/" first, then each
        // directory whose name ends there.
        Directory[end] = PortListPath[end];
        Directory[end + 1] = '\0';
        if (end > 0 && PortListPath[end + 1] != '/')
            continue;
        struct statx status;
        long result = SystemCall(__NR_statx, AT_FDCWD, reinterpret_cast<long>(Directory),
                                 AT_SYMLINK_NOFOLLOW, Examined, reinterpret_cast<long>(&status));
        const char* why = result == 0 ? NotRootsAlone(status, S_IFDIR) : "cannot be examined";
        if (result == -ENOENT) {
            Directory[0] = '\0';
            return "does not exist";
        }
        if (why != nullptr)
            return why;
    }
    Directory[0] = '\0';
    return nullptr;
}

// Reads the list into `named`; gives 0, or why it grants nothing (and the
// number of the bad line in `line`). Whatever is wrong grants nothing: a
// list that is not root's alone could have been written by a member, and
// half a list is not what the administrator wrote.
const char* ReadList(unsigned char* named, int* line)
{
    *line = 0;
    if (const char* why = CheckDirectories())
        return why;
    // Non-blocking, so that a FIFO put in its place cannot hold the call;
    // it is then refused as not a regular file. Never through a link, which
    // could name any file.
    long file = SystemCall(__NR_open, reinterpret_cast<long>(PortListPath),
                           O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (file == -ENOENT)
        return "does not exist";
    if (file == -ELOOP)
        return "a symbolic link";
    if (file < 0)
        return "cannot be opened";
    struct statx status;
    if (SystemCall(__NR_statx, file, reinterpret_cast<long>(""), AT_EMPTY_PATH,
                   Examined | STATX_NLINK | STATX_SIZE, reinterpret_cast<long>(&status)) != 0 ||
        (status.stx_mask & (STATX_NLINK | STATX_SIZE)) != (STATX_NLINK | STATX_SIZE))
        return "cannot be examined";
    if (const char* why = NotRootsAlone(status, S_IFREG))
        return why;
    // Another name is another way in: one a member made while it could
    // (fs.protected_hardlinks off) outlives the chmod that shut them out, and
    // may be a root-owned file that merely reads as a list.
    if (status.stx_nlink != 1)
        return "has more than one name (write a new list and rename it into place)";
    if (status.stx_size > PortListLimit)
        return "larger than " IOPORT_TEXT(IOPORT_LIST_LIMIT) " bytes";
    // One byte more than the size: a list that grew since is no whole one.
    char text[PortListLimit + 1];
    long size = SystemCall(__NR_read, file, reinterpret_cast<long>(text), sizeof text);
    if (size < 0)
        return "cannot be read";
    if (static_cast<unsigned long long>(size) != status.stx_size)
        return "changed while it was read";
    PortLineFault fault = ReadPortList(text, static_cast<unsigned long>(size), named, line);
    return fault == LineRead ? nullptr : PortLineFaultText[fault];
}

} // namespace

bool PortListMayBind()
{
    // The kernel marks an exec that raised the process's privileges
    // (AT_SECURE): for this program, one whose file capability gave
    // CAP_SYS_RAWIO to a user who is not root, whatever that user held
    // before (a file capability clears the ambient set, so a service's own
    // CAP_SYS_RAWIO does not carry through this file). Root's exec is never
    // marked.
    return PrivilegedExec;
}

bool ListAllowsPorts(int first, int count, bool say)
{
    unsigned char named[PortSetSize];
    int line;
    const char* why = ReadList(named, &line);
    int port = first;
    while (why == nullptr && port < first + count && PortNamed(named, port))
        ++port;
    if (why == nullptr && port == first + count)
        return true;
    if (why != nullptr) {
        // "ioport: LIST[:LINE]: [DIRECTORY: ]WHY; no port is granted (ADVICE)"
        Append("ioport: ");
        Append(PortListPath);
        if (line > 0) {
            Append(":");
            AppendDecimal(static_cast<unsigned>(line));
        }
        Append(": ");
        if (Directory[0] != '\0') {
            Append(Directory);
            Append(": ");
        }
        Append(why);
        Append("; no port is granted");
        AppendAdvice(first, count);
        WriteLine();
    } else if (say) {
        Append("ioport: port ");
        AppendDecimal(static_cast<unsigned>(port));
        Append(" is not in ");
        Append(PortListPath);
        AppendAdvice(port, 1);
        WriteLine();
    }
    return false;
}

void DropInheritedAccess(int port)
{
    // Neither call needs a privilege to lower access. A kernel without them
    // (-ENOSYS) gave none to inherit.
    long bitmap = SystemCall(__NR_ioperm, port, 1, 0);
    long level = SystemCall(__NR_iopl, 0);
    if ((bitmap != 0 && bitmap != -ENOSYS) || (level != 0 && level != -ENOSYS))
        EndProcess(AccessViolation);
}
