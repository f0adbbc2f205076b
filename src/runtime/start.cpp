#include "runtime.h"

#include "../arch/syscall.h"

unsigned long StackTop;

extern "C" void Start(long argumentCount, char** arguments, void* stackTop)
{
    StackTop = reinterpret_cast<unsigned long>(stackTop);
    EndProcess(Main(static_cast<int>(argumentCount) - 1, arguments));
}

void EndProcess(int status)
{
    for (;;)
        SystemCall(__NR_exit_group, status);
}
