// SPDX-License-Identifier: ISC
// Start-up and the end of every path of the process.
#include "runtime.h"

#include "../arch/syscall.h"

extern "C" void Start(long wordCount, char** words, void* stackTop)
{
    StackTop = reinterpret_cast<unsigned long>(stackTop);
    InstallFaultHandlers(EndProcess);
    // A command line without even a command name (execve with an empty
    // vector) counts as no argument: Main never reads past the count.
    EndProcess(Main(static_cast<int>(wordCount) - 1, words + 1));
}

void EndProcess(int status)
{
    WriteRunErrorReport();
    // Nothing is buffered for output: every write has already been made.
    for (;;)
        SystemCall(__NR_exit_group, status);
}
