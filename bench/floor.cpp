// SPDX-License-Identifier: ISC
// The floor: a static program without a C library that makes exactly the
// system calls the tool makes on the probe path and on the rejected-argument
// path, and nothing else. The tool's cost above it is the cost of its code.
#include "../src/arch/syscall.h"
#include "../src/command.h"

namespace {
struct KernelSignalAction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long long mask;
};
void Ignore(int) {}
} // namespace

extern "C" [[noreturn]] void FloorStart(long count)
{
    KernelSignalAction action = {Ignore, 4, nullptr, 0};
    const int signals[] = {8, 11, 7, 4};
    for (int signal : signals)
        SystemCall(__NR_rt_sigaction, signal, reinterpret_cast<long>(&action), 0, 8);
    unsigned long long faults = 0x4c8; // SIGFPE, SIGSEGV, SIGBUS, SIGILL
    SystemCall(__NR_rt_sigprocmask, 1, reinterpret_cast<long>(&faults), 0, 8);
    long status;
    if (count < 2) {
        status = SystemCall(__NR_ioperm, ProbeFirstPort, ProbePortCount, 1) != 0 ? 1 : 0;
    } else {
        unsigned long long pipe = 1ULL << 12;
        SystemCall(__NR_rt_sigprocmask, 0, reinterpret_cast<long>(&pipe), 0, 8);
        SystemCall(__NR_write, 2, reinterpret_cast<long>(InvalidPortText), sizeof InvalidPortText - 1);
        status = 2;
    }
    for (;;)
        SystemCall(__NR_exit_group, status);
}

#if defined(__x86_64__)
asm(".globl _start\n_start:\n\tmovq (%rsp), %rdi\n\tandq $-16, %rsp\n\tcall FloorStart\n");
#else
asm(".globl _start\n_start:\n\tmovl (%esp), %eax\n\tandl $-16, %esp\n\tsubl $12, %esp\n\tpushl %eax\n\tcall FloorStart\n");
#endif
