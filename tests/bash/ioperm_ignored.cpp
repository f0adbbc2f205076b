// SPDX-License-Identifier: ISC
// Runs a program whose every ioperm is answered "granted" (0) without
// effect, as a kernel that accepts a request the processor then does not
// honour: each port instruction still faults. A seccomp filter does it, so
// the program runs at full speed, untraced.
// Usage: ioperm_ignored PROGRAM [ARGUMENT...]
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int count, char** arguments)
{
    if (count < 2) {
        fprintf(stderr, "usage: ioperm_ignored PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioperm, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter = {sizeof program / sizeof program[0], program};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        perror("ioperm_ignored: seccomp");
        return 127;
    }
    execvp(arguments[1], arguments + 1);
    perror(arguments[1]);
    return 127;
}
