// SPDX-License-Identifier: ISC
// Runs a program whose every ioperm the kernel does not see: a seccomp
// filter answers it with ERRNO (0: granted, without effect), as kernels
// answer in their own words (EPERM without the capability, ENOSYS where
// ioperm is not built in, EINVAL). For the VMs, where no tracer answers in
// the kernel's place; built for each width, its filter matches the calls of
// a program of that width (an i386 one enters through the 32-bit entry).
// "kill" in ERRNO's place kills the caller instead. --root installs the
// filter without no_new_privs, as a container engine run by root does, so
// that a file capability still raises an exec under it (root alone may).
// Usage: ioperm_answers [--root] ERRNO|kill PROGRAM [ARGUMENT...]
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
const unsigned Arch = AUDIT_ARCH_X86_64;
#else
const unsigned Arch = AUDIT_ARCH_I386;
#endif

int main(int count, char** arguments)
{
    const bool root = count > 1 && strcmp(arguments[1], "--root") == 0;
    if (root) {
        --count;
        ++arguments;
    }
    if (count < 3) {
        fprintf(stderr, "usage: ioperm_answers [--root] ERRNO|kill PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    const unsigned answer = strcmp(arguments[1], "kill") == 0
                                ? SECCOMP_RET_KILL_PROCESS
                                : SECCOMP_RET_ERRNO | (static_cast<unsigned>(atoi(arguments[1])) & SECCOMP_RET_DATA);
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Arch, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioperm, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, answer),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter = {sizeof program / sizeof program[0], program};
    if ((!root && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        perror("ioperm_answers: seccomp");
        return 127;
    }
    execvp(arguments[2], arguments + 2);
    perror(arguments[2]);
    return 127;
}
