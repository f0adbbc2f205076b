// SPDX-License-Identifier: ISC
// Start-up: the fault handlers in, then the main routine, then the end.
#include "runtime.h"

#include "../arch/syscall.h"

namespace {
// The environment's words, which the auxiliary vector follows.
char** Environment;
}

unsigned long AuxiliaryValue(unsigned long type)
{
    char** word = Environment;
    while (*word != nullptr)
        ++word;
    // Pairs of type and value, up to type 0.
    for (unsigned long* entry = reinterpret_cast<unsigned long*>(word + 1); entry[0] != 0; entry += 2) {
        if (entry[0] == type)
            return entry[1];
    }
    return 0;
}

extern "C" void Start(long wordCount, char** words, void* stackTop)
{
    StackTop = reinterpret_cast<unsigned long>(stackTop);
    // The kernel puts the environment right after the argument vector's
    // closing null word.
    Environment = words + wordCount + 1;
    InstallFaultHandlers();
    // A command line without even a command name (execve with an empty
    // vector) counts as no argument: Main never reads past the count.
    EndProcess(Main(static_cast<int>(wordCount) - 1, words + 1));
}
