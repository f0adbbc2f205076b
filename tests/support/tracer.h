// SPDX-License-Identifier: ISC
// What the tests' ptrace tools share (short_write, statx_mask): a program
// run under ptrace, every system call it makes from its exec on shown at
// its entry and at its exit, its own signals handed on. Each tool has the
// width of the build it traces, which strace cannot give the i386 build
// under the host's emulator.
#pragma once

#include <signal.h>
#include <stdio.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__x86_64__)
inline long& CallNumber(user_regs_struct& registers) { return reinterpret_cast<long&>(registers.orig_rax); }
inline long& CallResult(user_regs_struct& registers) { return reinterpret_cast<long&>(registers.rax); }
inline long CallFifthArgument(const user_regs_struct& registers) { return static_cast<long>(registers.r8); }
#else
inline long& CallNumber(user_regs_struct& registers) { return registers.orig_eax; }
inline long& CallResult(user_regs_struct& registers) { return registers.eax; }
inline long CallFifthArgument(const user_regs_struct& registers) { return registers.edi; }
#endif

// RunTraced COMMAND PREPARE ON-CALL: COMMAND (found on PATH) in a child
// that first runs PREPARE, where there is one. ON-CALL(child, registers,
// exit) sees each of the program's calls at its entry and at its exit, and
// gives true where it changed the registers. The program's status, as a
// shell gives it (128 + a signal's number); 127 where it could not run.
inline int RunTraced(char** command, void (*prepare)(), bool (*onCall)(pid_t, user_regs_struct&, bool))
{
    pid_t child = fork();
    if (child == 0) {
        if (prepare != nullptr)
            prepare();
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execvp(command[0], command);
        perror(command[0]);
        _exit(127);
    }
    int status;
    waitpid(child, &status, 0);
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
    // Calls count from the exec on (not the tracer's own child's); a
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
        if (onCall(child, registers, exit))
            ptrace(PTRACE_SETREGS, child, nullptr, &registers);
    }
}
