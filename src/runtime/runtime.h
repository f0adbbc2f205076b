// SPDX-License-Identifier: ISC
// The run-time support every program of this project is built on: process
// entry and end, and writing to standard error. Programs link no C library,
// so this is all they have.
#pragma once

// Each program defines its main routine. It gets the arguments after the
// command name: argumentCount of them, arguments[0] the first. The result is
// the exit status.
int Main(int argumentCount, char** arguments);

// Ends the process at once with the status (its low eight bits reach the
// parent), after writing the run-time error report if an error is recorded.
[[noreturn]] void EndProcess(int status);

// The descriptor of standard error, the only stream any program writes.
const int StandardError = 2;

// Writes the bytes to standard error, going on after partial writes. A
// failure is ignored; a pipe without a reader or a file-size limit fails the
// write instead of raising SIGPIPE or SIGXFSZ, which would change how the
// process ends.
void WriteToStandardError(const char* text, unsigned long length);

// The stack pointer as the kernel handed it to the process entry.
extern unsigned long StackTop;

// Catching of processor faults: SIGFPE, SIGSEGV, SIGBUS and SIGILL end the
// process with a numbered run-time error and a report on standard error.
void InstallFaultHandlers();

// Where a caught fault resumes: records the error (number, address of the
// faulting instruction, frame pointer at the fault) and ends the process
// with the number as status; the report is written on the way out. The
// arguments come in registers on both widths, so that the fault handler can
// pass them without writing to the stack.
#if defined(__i386__)
#define RUN_ERROR_ABI __attribute__((regparm(3)))
#else
#define RUN_ERROR_ABI
#endif
[[noreturn]] RUN_ERROR_ABI void RaiseRunError(unsigned short number, unsigned long address,
                                              unsigned long frame);

// Writes the report of the recorded run-time error, if there is one.
void WriteRunErrorReport();

// Called by the per-architecture process entry with the command line as the
// kernel hands it over (wordCount words, the command name first); never
// returns.
extern "C" [[noreturn]] void Start(long wordCount, char** words, void* stackTop);
