// SPDX-License-Identifier: ISC
// Runs a program under ptrace and answers its first write COUNT without
// making it, as a pipe or a full disk may take only part of a write: the
// program must then write the rest, once. The host-side tests do this with
// strace, which cannot trace the i386 build under its emulator; this tracer
// has the build's own width, so the VMs run the case on every kernel.
// Usage: short_write COUNT PROGRAM [ARGUMENT...]; its status is the program's.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__x86_64__)
long& Call(user_regs_struct& registers) { return reinterpret_cast<long&>(registers.orig_rax); }
long& Result(user_regs_struct& registers) { return reinterpret_cast<long&>(registers.rax); }
#else
long& Call(user_regs_struct& registers) { return registers.orig_eax; }
long& Result(user_regs_struct& registers) { return registers.eax; }
#endif

} // namespace

int main(int count, char** arguments)
{
    if (count < 3) {
        fprintf(stderr, "usage: short_write COUNT PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    long answer = atol(arguments[1]);
    pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execvp(arguments[2], arguments + 2);
        perror(arguments[2]);
        _exit(127);
    }
    int status;
    waitpid(child, &status, 0);
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
    // Writes count from the exec on (not this tracer's own child's); a
    // syscall stop is an entry and the next one its exit, and the exec's
    // event comes between its entry and its exit.
    bool started = false, entry = true, skipped = false;
    int pass = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
        pass = 0;
        if (waitpid(child, &status, 0) < 0) {
            perror("waitpid");
            return 127;
        }
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXEC << 8)) {
            started = true, entry = false;
            continue;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status); // the program's own signal, handed on
            continue;
        }
        bool exit = !entry;
        entry = exit;
        if (!started)
            continue;
        user_regs_struct registers;
        ptrace(PTRACE_GETREGS, child, nullptr, &registers);
        if (!exit && Call(registers) == SYS_write) {
            Call(registers) = -1; // no such call: the kernel makes none
            ptrace(PTRACE_SETREGS, child, nullptr, &registers);
            skipped = true;
        } else if (exit && skipped) {
            Result(registers) = answer;
            ptrace(PTRACE_SETREGS, child, nullptr, &registers);
            started = false; // once: every later write is the program's own
        }
    }
}
