// SPDX-License-Identifier: ISC
// The end of every path of the process, the normal one and the one after a
// caught fault alike.
#include "runtime.h"

#include "../arch/syscall.h"

void EndProcess(int status)
{
    WriteRunErrorReport();
    // Nothing is buffered for output: every write has already been made.
    for (;;)
        SystemCall(__NR_exit_group, status);
}
