// SPDX-License-Identifier: ISC
// The ioport builtin for bash: the executable's three forms, arguments,
// statuses and messages, without starting a process. Loaded with
//   enable -f PREFIX/lib/bash/ioport ioport
// The shell's port access is left as the builtin found it. The I/O
// permission bitmap is inherited across fork and kept across exec, so a
// grant the builtin kept would reach every command the shell starts, and a
// grant it took away would be lost to them: a call gives back only what it
// asked for, and asks only for what the shell lacks.
#include "../command.h"
#include "../decimal.h"
#include "../port.h"

#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/io.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <builtins.h>
#include <shell.h>
#include <common.h>
}

namespace {

// The executable's status for a refused port instruction.
const int RefusedStatus = 216;
// The call was done, but the shell still holds the access it asked for.
const int KeptStatus = 1;

// What the shell could do at each port before the builtin first used it.
// Only this process's own requests change its bitmap, and the builtin gives
// back what it adds, so one look per port holds for the shell's life; a
// subshell copies the answers with the bitmap they describe.
enum Access : unsigned char { NotLookedAt, Inherited, NotInherited };
Access Found[HighestPort + 1];

sigjmp_buf Refusal;

void CatchRefusal(int) { siglongjmp(Refusal, 1); }

int Reject(const char* message)
{
    fputs(message, stderr);
    fflush(stderr);
    return BadArgumentStatus;
}

int Complain(const char* what, int port, const char* reason, int status)
{
    fprintf(stderr, "ioport: port %d: %s (%s)\n", port, what, reason);
    fflush(stderr);
    return status;
}

// The call's one port instruction: the byte read, or 0 after a write.
int Transfer(int port, int byte, bool write)
{
    if (!write)
        return InByte(static_cast<unsigned short>(port));
    OutByte(static_cast<unsigned short>(port), static_cast<unsigned char>(byte));
    return 0;
}

// The same, with the processor's refusal caught (-1) instead of killing the
// shell. A refused instruction never reaches the bus, so trying it first
// has no effect on the device.
int TryTransfer(int port, int byte, bool write)
{
    if (sigsetjmp(Refusal, 0) != 0)
        return -1;
    return Transfer(port, byte, write);
}

// The call with access asked for and given back around the instruction.
// Guarded (the first call at a port), a grant the processor does not honour
// is a refusal too; the shell's own handling of SIGSEGV is back before it
// returns.
int WithAccess(int port, int byte, bool write, bool guarded)
{
    if (ioperm(static_cast<unsigned long>(port), 1, 1) != 0)
        return Complain("access refused", port, strerror(errno), RefusedStatus);
    int status = guarded ? TryTransfer(port, byte, write) : Transfer(port, byte, write);
    if (ioperm(static_cast<unsigned long>(port), 1, 0) != 0)
        return Complain("access not given back; commands this shell starts inherit it", port,
                        strerror(errno), KeptStatus);
    if (status < 0)
        return Complain("access refused", port, "granted, but the processor refused the instruction",
                        RefusedStatus);
    return status;
}

// The first call at a port: the instruction is tried as the shell stands,
// and access asked for only if the processor refuses it.
int FirstCall(int port, int byte, bool write)
{
    struct sigaction catching = {}, saved;
    catching.sa_handler = CatchRefusal;
    catching.sa_flags = SA_NODEFER; // left by a jump: nothing to unblock
    sigset_t fault, mask;
    sigemptyset(&fault);
    sigaddset(&fault, SIGSEGV);
    // A fault whose signal is blocked kills the process whatever handler is
    // in: a parent may have left SIGSEGV blocked.
    sigprocmask(SIG_UNBLOCK, &fault, &mask);
    sigaction(SIGSEGV, &catching, &saved);
    int status = TryTransfer(port, byte, write);
    if (status >= 0) {
        Found[port] = Inherited;
    } else {
        Found[port] = NotInherited;
        status = WithAccess(port, byte, write, true);
    }
    sigaction(SIGSEGV, &saved, nullptr);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    return status;
}

// Asked in a child, which answers as the executable would and ends: the
// shell's own bitmap is neither given a grant nor robbed of one. SIGCHLD
// stays blocked until the child is reaped, so bash's handler cannot take it.
int Probe()
{
    sigset_t child, mask;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &mask);
    int status = 1, result;
    pid_t pid = fork();
    if (pid == 0)
        _exit(ioperm(ProbeFirstPort, ProbePortCount, 1) == 0 ? 0 : 1);
    if (pid > 0 && waitpid(pid, &result, 0) == pid && WIFEXITED(result))
        status = WEXITSTATUS(result);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    return status;
}

} // namespace

extern "C" int ioport_builtin(WORD_LIST* list)
{
    CHECK_HELPOPT(list);
    const char* arguments[2] = {};
    int count = 0;
    for (; list != nullptr && count < 2; list = list->next)
        arguments[count++] = list->word->word;

    if (count < 1)
        return Probe();
    const int port = ReadDecimalArgument(arguments[0]);
    if (port < 0)
        return Reject(InvalidPortText);
    if (port > HighestPort)
        return Reject(LargePortText);
    // Judged before any port instruction or request, as the executable
    // judges it before its write.
    int byte = 0;
    const bool write = count == 2;
    if (write) {
        byte = ReadDecimalArgument(arguments[1]);
        if (byte < 0)
            return Reject(InvalidByteText);
        if (byte > HighestByte)
            return Reject(LargeByteText);
    }
    switch (Found[port]) {
    case Inherited:
        return Transfer(port, byte, write);
    case NotInherited:
        return WithAccess(port, byte, write, false);
    default:
        return FirstCall(port, byte, write);
    }
}

extern "C" {

char ioport_name[] = "ioport";
char ioport_usage[] = "ioport [PORT [BYTE]]";
char ioport_doc0[] = "Move one byte between the shell and an x86 I/O port.";
char ioport_doc1[] = "";
char ioport_doc2[] = "Without arguments, probe whether this shell may use ports 888 to 890:";
char ioport_doc3[] = "status 0 if so, 1 if not. With PORT (0 to 1023), read the byte there:";
char ioport_doc4[] = "it becomes the status. With PORT and BYTE (0 to 255), write BYTE to";
char ioport_doc5[] = "PORT: status 0. Arguments after the second are ignored. A bad argument";
char ioport_doc6[] = "gives status 2, a refused port 216, each with one line on standard";
char ioport_doc7[] = "error. Access the shell lacks is asked for each call and given back";
char ioport_doc8[] = "before it returns (status 1 and a line if that fails). See ioport(1).";
char* ioport_doc[] = {ioport_doc0, ioport_doc1, ioport_doc2, ioport_doc3, ioport_doc4,
                      ioport_doc5, ioport_doc6, ioport_doc7, ioport_doc8, nullptr};

struct builtin ioport_struct = {ioport_name, ioport_builtin, BUILTIN_ENABLED,
                                ioport_doc, ioport_usage, nullptr};
}
