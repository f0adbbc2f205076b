// SPDX-License-Identifier: ISC
// The ioport builtin for bash: the executable's three forms, arguments and
// statuses, and its messages for a bad argument, without starting a
// process. Loaded with
//   enable -f PREFIX/lib/bash/ioport ioport
// It runs inside the user's shell, so a fault of its own would cost the
// whole session: the port instruction runs only under the builtin's SIGSEGV
// handler, and any other SIGSEGV reaches the shell as it would without it.
//
// The shell's port access is left as the builtin found it. The I/O
// permission bitmap is inherited across fork and kept across exec, so a
// grant the builtin kept would reach every command the shell starts, and a
// grant it took away would be lost to them. The bitmap cannot be read, and
// another loadable in the same shell may change it at any time, so nothing
// is remembered between calls: each call tries the instruction as the shell
// stands, and only if the processor refuses it asks for access, tries again
// and gives the access back.
#include "../command.h"
#include "../decimal.h"
#include "../runtime/program.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/io.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern "C" {
#include <builtins.h>
#include <shell.h>
#include <common.h>
}

namespace {

// The call was done, but the shell still holds the access it asked for.
const int KeptStatus = 1;

// The port instructions with the port in DX: one byte each, so a refused
// one is stepped over by adding 1 to the instruction pointer.
const unsigned char InOpcode = 0xec;
const unsigned char OutOpcode = 0xee;

// Set while the call's port instruction runs, and by the handler when the
// processor refused it.
volatile sig_atomic_t Guarding, Refused;

// The shell's own handling of SIGSEGV, while the builtin's is in.
struct sigaction ShellAction;

// SIGSEGVs that were not the builtin's: sent while its handler was in, or
// pending (blocked by the shell) when it went in. Each goes back to the
// shell, with its information, once the shell's handling is back: one for
// the thread and one for the process is all the kernel keeps pending.
siginfo_t Held[2];
volatile sig_atomic_t HeldCount;

greg_t& InstructionPointer(void* context)
{
    greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
#if defined(__x86_64__)
    return registers[REG_RIP];
#else
    return registers[REG_EIP];
#endif
}

void CatchRefusal(int, siginfo_t* info, void* context)
{
    const int saved = errno;
    greg_t& at = InstructionPointer(context);
    const unsigned char opcode = *reinterpret_cast<const unsigned char*>(at);
    // The processor's refusal is a general protection fault, which the
    // kernel reports as SI_KERNEL; a SIGSEGV sent by kill or sigqueue has a
    // code of 0 or below, and is never taken for it.
    if (info->si_code == SI_KERNEL && Guarding && (opcode == InOpcode || opcode == OutOpcode)) {
        // A refused instruction never reaches the bus: go on past it.
        Refused = 1;
        at += 1;
    } else if (info->si_code > 0) {
        // Another fault of the processor's: the instruction runs again
        // under the shell's own handling.
        sigaction(SIGSEGV, &ShellAction, nullptr);
    } else if (HeldCount < 2) {
        Held[HeldCount] = *info;
        HeldCount = HeldCount + 1;
    }
    errno = saved;
}

void GiveBackHeld()
{
    for (int i = 0; i < HeldCount; ++i) {
        if (Held[i].si_code == SI_TKILL)
            syscall(SYS_rt_tgsigqueueinfo, getpid(), syscall(SYS_gettid), SIGSEGV, &Held[i]);
        else
            syscall(SYS_rt_sigqueueinfo, getpid(), SIGSEGV, &Held[i]);
    }
    HeldCount = 0;
}

// The call's one port instruction: the byte read (0 after a write), or -1
// when the processor refused it.
int Transfer(int port, int byte, bool write)
{
    unsigned char value = 0;
    Refused = 0;
    Guarding = 1;
    if (write)
        asm volatile("outb %b0, %w1" : : "a"(byte), "d"(port) : "memory");
    else
        asm volatile("inb %w1, %b0" : "+a"(value) : "d"(port) : "memory");
    Guarding = 0;
    return Refused ? -1 : value;
}

// How a call failed, for its line once the shell's handling is back.
const char* Failure;
const char* Reason;

int Fail(const char* failure, const char* reason, int status)
{
    Failure = failure;
    Reason = reason;
    return status;
}

// The instruction as the shell stands; if the processor refuses it, with
// access asked for and given back around it.
int Call(int port, int byte, bool write)
{
    int status = Transfer(port, byte, write);
    if (status >= 0)
        return status;
    if (ioperm(static_cast<unsigned long>(port), 1, 1) != 0)
        return Fail("access refused", strerror(errno), AccessViolation);
    status = Transfer(port, byte, write);
    if (ioperm(static_cast<unsigned long>(port), 1, 0) != 0)
        return Fail("access not given back; commands this shell starts inherit it",
                    strerror(errno), KeptStatus);
    if (status < 0)
        return Fail("access refused", "granted, but the processor refused the instruction",
                    AccessViolation);
    return status;
}

// Writes a line on standard error as the executable does: into a pipe
// without a reader or past the shell's file-size limit the write fails,
// where SIGPIPE or SIGXFSZ would end the shell. Both are blocked around the
// write, and one that the write raised is taken back; one that was pending
// before stays for the shell.
void Say(const char* line, int descriptor = STDERR_FILENO)
{
    const int quieted[] = {SIGPIPE, SIGXFSZ};
    sigset_t quiet, shell, before, after;
    sigemptyset(&quiet);
    for (const int signal : quieted)
        sigaddset(&quiet, signal);
    sigprocmask(SIG_BLOCK, &quiet, &shell);
    sigpending(&before);
    for (size_t length = strlen(line); length > 0;) {
        const ssize_t written = write(descriptor, line, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        line += written;
        length -= static_cast<size_t>(written);
    }
    sigpending(&after);
    for (const int signal : quieted) {
        if (sigismember(&after, signal) && !sigismember(&before, signal)) {
            sigset_t raised;
            sigemptyset(&raised);
            sigaddset(&raised, signal);
            const timespec now = {};
            sigtimedwait(&raised, nullptr, &now);
        }
    }
    sigprocmask(SIG_SETMASK, &shell, nullptr);
}

// The line of a call that failed: "ioport: WHAT: FAILURE (REASON)".
void SayFailure(const char* what, const char* failure, const char* reason)
{
    char line[256];
    snprintf(line, sizeof line, "ioport: %s: %s (%s)\n", what, failure, reason);
    Say(line);
}

// The call with the builtin's handler in, and the shell's handling and
// signal mask as they were before it returns. No stdio and no allocation
// while the handler is in: a signal may land anywhere.
int GuardedCall(int port, int byte, bool write)
{
    struct sigaction catching = {};
    catching.sa_sigaction = CatchRefusal;
    catching.sa_flags = SA_SIGINFO;
    sigset_t fault, shell;
    sigemptyset(&fault);
    sigaddset(&fault, SIGSEGV);
    Failure = nullptr;
    sigaction(SIGSEGV, &catching, &ShellAction);
    // A fault whose signal is blocked kills the process whatever handler is
    // in, and a parent may have left SIGSEGV blocked. One pending then comes
    // to the handler, which holds it for the shell.
    sigprocmask(SIG_UNBLOCK, &fault, &shell);
    const int status = Call(port, byte, write);
    if (sigismember(&shell, SIGSEGV))
        sigprocmask(SIG_SETMASK, &shell, nullptr);
    sigaction(SIGSEGV, &ShellAction, nullptr);
    GiveBackHeld();
    if (Failure != nullptr) {
        char what[16];
        snprintf(what, sizeof what, "port %d", port);
        SayFailure(what, Failure, Reason);
    }
    return status;
}

int Reject(const char* message)
{
    Say(message);
    return BadArgumentStatus;
}

// Asked in a child, which answers as the executable would and ends: the
// shell's own bitmap is neither given a grant nor robbed of one. SIGCHLD
// stays blocked until the child is reaped, so bash's handler cannot take it;
// a trap's signal interrupts the wait, which then goes on.
int Probe()
{
    sigset_t child, mask;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &mask);
    int status = 1, result;
    const pid_t pid = fork();
    if (pid == 0)
        _exit(ioperm(ProbeFirstPort, ProbePortCount, 1) == 0 ? 0 : 1);
    if (pid < 0)
        SayFailure("probe", "cannot start its process", strerror(errno));
    if (pid > 0) {
        pid_t reaped;
        do
            reaped = waitpid(pid, &result, 0);
        while (reaped < 0 && errno == EINTR);
        if (reaped == pid && WIFEXITED(result))
            status = WEXITSTATUS(result);
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    return status;
}

} // namespace

extern "C" char* ioport_doc[];
extern "C" char ioport_usage[];

// --help as bash's own builtins give it (the usage, then the help indented,
// status 2), but written as Say writes: bash's own would print through
// stdio, and a closed pipe or a file-size limit would end the shell.
static int Help()
{
    char text[1024];
    int length = snprintf(text, sizeof text, "ioport: %s\n", ioport_usage);
    for (char** line = ioport_doc; *line != nullptr && length < static_cast<int>(sizeof text); ++line)
        length += snprintf(text + length, sizeof text - static_cast<size_t>(length), "    %s\n", *line);
    Say(text, STDOUT_FILENO);
    return EX_USAGE;
}

extern "C" int ioport_builtin(WORD_LIST* list)
{
    if (list != nullptr && strcmp(list->word->word, "--help") == 0)
        return Help();
    const char* arguments[2] = {};
    int count = 0;
    for (; list != nullptr && count < 2; list = list->next)
        arguments[count++] = list->word->word;

    if (count < 1)
        return Probe();
    // Any other option gets the program's own answer: the usage, status 2.
    if (IsOption(arguments[0]))
        return Reject(UsageText);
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
    return GuardedCall(port, byte, write);
}

extern "C" {

char ioport_name[] = "ioport";
char ioport_usage[] = "ioport [PORT [BYTE]]";
char ioport_doc0[] = "Move one byte between the shell and an x86 I/O port.";
char ioport_doc1[] = "";
char ioport_doc2[] = "Without arguments, ask whether the kernel grants this shell ports 888";
char ioport_doc3[] = "to 890: status 0 if so, 1 if not. With PORT (0 to " IOPORT_TEXT(IOPORT_HIGHEST_PORT) "), read the byte";
char ioport_doc4[] = "there: it becomes the status. With PORT and BYTE (0 to " IOPORT_TEXT(IOPORT_HIGHEST_BYTE) "), write BYTE";
char ioport_doc5[] = "to PORT: status 0. Arguments after the second are ignored. A bad argument";
char ioport_doc6[] = "gives status 2, a refused port " IOPORT_TEXT(IOPORT_ACCESS_VIOLATION) ", each with one line on standard";
char ioport_doc7[] = "error. Access the shell lacks is asked for each call and given back";
char ioport_doc8[] = "before it returns (status 1 and a line if that fails). See ioport(1).";
char* ioport_doc[] = {ioport_doc0, ioport_doc1, ioport_doc2, ioport_doc3, ioport_doc4,
                      ioport_doc5, ioport_doc6, ioport_doc7, ioport_doc8, nullptr};

struct builtin ioport_struct = {ioport_name, ioport_builtin, BUILTIN_ENABLED,
                                ioport_doc, ioport_usage, nullptr};
}
