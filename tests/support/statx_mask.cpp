// SPDX-License-Identifier: ISC
// Runs a program as nobody (user and group 65534, no other groups) under
// ptrace, and clears BITS from the mask of every statx answer it gets, as a
// filesystem that cannot report those fields answers: the program must then
// trust nothing it could not examine. strace can change what a call
// returns, not what it writes. The tracer stays root, so that a setgid bit
// on the program still takes effect.
// Usage: statx_mask BITS PROGRAM [ARGUMENT...]; its status is the program's.
#include <errno.h>
#include <grp.h>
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
long Call(const user_regs_struct& registers) { return static_cast<long>(registers.orig_rax); }
long Result(const user_regs_struct& registers) { return static_cast<long>(registers.rax); }
long Buffer(const user_regs_struct& registers) { return static_cast<long>(registers.r8); }
#else
long Call(const user_regs_struct& registers) { return registers.orig_eax; }
long Result(const user_regs_struct& registers) { return registers.eax; }
long Buffer(const user_regs_struct& registers) { return registers.edi; }
#endif

} // namespace

int main(int count, char** arguments)
{
    if (count < 3) {
        fprintf(stderr, "usage: statx_mask BITS PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    const unsigned long bits = strtoul(arguments[1], nullptr, 0);
    pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            perror("statx_mask: cannot become nobody");
            _exit(127);
        }
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execv(arguments[2], arguments + 2);
        perror(arguments[2]);
        _exit(127);
    }
    int status;
    waitpid(child, &status, 0);
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
    // Calls count from the exec on (not this tracer's own child's); a
    // syscall stop is an entry and the next one its exit, and the exec's
    // event comes between its entry and its exit.
    bool started = false, entry = true;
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
        const bool exit = !entry;
        entry = exit;
        if (!started)
            continue;
        user_regs_struct registers;
        ptrace(PTRACE_GETREGS, child, nullptr, &registers);
        if (!exit || Call(registers) != SYS_statx || Result(registers) != 0)
            continue;
        // The answer's mask is its first 32 bits (little-endian: the low
        // half of the word).
        errno = 0;
        void* mask = reinterpret_cast<void*>(Buffer(registers));
        const long word = ptrace(PTRACE_PEEKDATA, child, mask, nullptr);
        if (errno != 0)
            continue;
        ptrace(PTRACE_POKEDATA, child, mask, reinterpret_cast<void*>(word & ~static_cast<long>(bits)));
    }
}
