// SPDX-License-Identifier: ISC
// Runs a command under ptrace and, at the first SIGSEGV the kernel raises
// for a refused port instruction (SI_KERNEL), hands the command a SIGSEGV
// that looks sent by kill (SI_USER) in its place, at that very instruction,
// while the builtin's guard is in: the one moment random sends cannot
// reach. A builtin that took it for the refusal would step over the
// instruction and lose the signal; one that holds it for the shell refaults
// there and gives it back. Every other signal goes on as it came.
// Usage: sent_at_port COMMAND [ARGUMENT...]; the status is the command's,
// 128 + N for a death by signal N, as shells give it.
#include <signal.h>
#include <stdio.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int count, char** arguments)
{
    if (count < 2) {
        fprintf(stderr, "usage: sent_at_port COMMAND [ARGUMENT...]\n");
        return 127;
    }
    const pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execvp(arguments[1], arguments + 1);
        perror(arguments[1]);
        _exit(127);
    }
    bool sent = false;
    int status;
    while (waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        int signal = WSTOPSIG(status);
        siginfo_t info;
        if (signal == SIGTRAP && !sent)
            signal = 0; // the stop after exec
        else if (signal == SIGSEGV && !sent && ptrace(PTRACE_GETSIGINFO, child, nullptr, &info) == 0 &&
                 info.si_code == SI_KERNEL) {
            info.si_code = SI_USER;
            info.si_pid = getpid();
            info.si_uid = getuid();
            ptrace(PTRACE_SETSIGINFO, child, nullptr, &info);
            sent = true;
        }
        ptrace(PTRACE_CONT, child, nullptr, signal);
    }
    perror("sent_at_port: waitpid");
    return 127;
}
