// SPDX-License-Identifier: ISC
// The runtime's own parts. Calls go one way: start-up (start.cpp) -> fault
// catching (fault.cpp) -> the end of the process (end.cpp) -> the error
// record and its report (report.cpp) -> standard error (write.cpp).
#pragma once

#include "program.h"

// Called by the per-architecture process entry with the command line as the
// kernel hands it over (wordCount words, the command name first); never
// returns.
extern "C" [[noreturn]] void Start(long wordCount, char** words, void* stackTop);

// Where the fault handlers return, in entry.S: it makes the rt_sigreturn
// call that puts back the (possibly rewritten) interrupted context.
extern "C" void RestoreAfterSignal();

// The layout rt_sigaction takes, which is not the C library's.
struct KernelSignalAction {
    void (*handler)(int, void*, void*);
    unsigned long flags;
    void (*restorer)();
    unsigned long long mask;
};

// Catching of processor faults: SIGFPE, SIGSEGV, SIGBUS and SIGILL record a
// numbered run-time error and end the process (EndProcess), with the number
// as status.
void InstallFaultHandlers();

// The stack pointer as the kernel handed it to the process entry: no frame
// of ours lies at or above it, which bounds the report's walk.
extern unsigned long StackTop;

// The run-time error: its number, the address of the faulting instruction
// and the frame pointer at the fault, kept for the report.
void RecordRunError(unsigned short number, unsigned long address, unsigned long frame);

// Writes the report of the recorded run-time error, if there is one.
void WriteRunErrorReport();
