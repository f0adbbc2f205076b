// SPDX-License-Identifier: ISC
#include "runtime.h"

unsigned long StackTop;

extern "C" void Start(long argumentCount, char** arguments, void* stackTop)
{
    StackTop = reinterpret_cast<unsigned long>(stackTop);
    InstallFaultHandlers();
    EndProcess(Main(static_cast<int>(argumentCount) - 1, arguments));
}
