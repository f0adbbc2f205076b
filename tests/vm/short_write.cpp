// SPDX-License-Identifier: ISC
// Runs a program under ptrace and answers its first write COUNT without
// making it, as a pipe or a full disk may take only part of a write: the
// program must then write the rest, once. The host-side tests do this with
// strace, which cannot trace the i386 build under its emulator; this tracer
// has the build's own width, so the VMs run the case on every kernel.
// Usage: short_write COUNT PROGRAM [ARGUMENT...]; its status is the program's.
#include "../support/tracer.h"

#include <stdlib.h>
#include <sys/syscall.h>

namespace {

long Answer;
bool Skipped, Answered;

// The first write is made no call at its entry (the kernel makes none),
// and answered COUNT at its exit; every later write is the program's own.
bool AnswerFirstWrite(pid_t, user_regs_struct& registers, bool exit)
{
    if (Answered)
        return false;
    if (!exit && CallNumber(registers) == SYS_write) {
        CallNumber(registers) = -1;
        Skipped = true;
        return true;
    }
    if (exit && Skipped) {
        CallResult(registers) = Answer;
        Answered = true;
        return true;
    }
    return false;
}

} // namespace

int main(int count, char** arguments)
{
    if (count < 3) {
        fprintf(stderr, "usage: short_write COUNT PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    Answer = atol(arguments[1]);
    return RunTraced(arguments + 2, nullptr, AnswerFirstWrite);
}
