// SPDX-License-Identifier: ISC
// Runs a program as nobody (user and group 65534, no other groups) under
// ptrace, and clears BITS from the mask of every statx answer it gets, as a
// filesystem that cannot report those fields answers: the program must then
// trust nothing it could not examine. strace can change what a call
// returns, not what it writes. The tracer stays root, so that a setgid bit
// on the program still takes effect.
// Usage: statx_mask BITS PROGRAM [ARGUMENT...]; its status is the program's.
#include "tracer.h"

#include <errno.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/syscall.h>

namespace {

unsigned long Bits;

void BecomeNobody()
{
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
        perror("statx_mask: cannot become nobody");
        _exit(127);
    }
}

// The answer's mask is its first 32 bits: the low half of the word on
// these little-endian machines.
bool ClearMask(pid_t child, user_regs_struct& registers, bool exit)
{
    if (!exit || CallNumber(registers) != SYS_statx || CallResult(registers) != 0)
        return false;
    void* mask = reinterpret_cast<void*>(CallFifthArgument(registers));
    errno = 0;
    const long word = ptrace(PTRACE_PEEKDATA, child, mask, nullptr);
    if (errno == 0)
        ptrace(PTRACE_POKEDATA, child, mask, reinterpret_cast<void*>(word & ~static_cast<long>(Bits)));
    return false;
}

} // namespace

int main(int count, char** arguments)
{
    if (count < 3) {
        fprintf(stderr, "usage: statx_mask BITS PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    Bits = strtoul(arguments[1], nullptr, 0);
    return RunTraced(arguments + 2, BecomeNobody, ClearMask);
}
