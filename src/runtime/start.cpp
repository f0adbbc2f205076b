// SPDX-License-Identifier: ISC
// Start-up: the fault handlers in, then the main routine, then the end.
#include "runtime.h"

#include "../arch/syscall.h"

extern "C" void Start(long wordCount, char** words, void* stackTop)
{
    StackTop = reinterpret_cast<unsigned long>(stackTop);
    InstallFaultHandlers();
    // A command line without even a command name (execve with an empty
    // vector) counts as no argument: Main never reads past the count.
    EndProcess(Main(static_cast<int>(wordCount) - 1, words + 1));
}
