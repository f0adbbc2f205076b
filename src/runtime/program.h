// SPDX-License-Identifier: ISC
// What a program of this project has instead of a C library: a main routine
// that the runtime calls, an end, and standard error.
#pragma once

// Each program defines its main routine. It gets the arguments after the
// command name: argumentCount of them, arguments[0] the first. The result is
// the exit status.
int Main(int argumentCount, char** arguments);

// Ends the process at once with the status (its low eight bits reach the
// parent), after writing the run-time error report if an error is recorded.
[[noreturn]] void EndProcess(int status);

// The run-time error, and so the status, of a processor fault such as a
// refused port instruction; the bash builtin answers a refusal with it too,
// and its help text is made from the macro.
#define IOPORT_ACCESS_VIOLATION 216
const unsigned short AccessViolation = IOPORT_ACCESS_VIOLATION;

// Whether the kernel marked this process's exec as raising its privileges
// (AT_SECURE in the auxiliary vector): read once, at start-up.
extern bool PrivilegedExec;

// Writes the decimal digits of `number` at `text`, which has room for ten;
// gives how many.
unsigned DecimalDigits(unsigned number, char* text);

// The descriptor of standard error, the only stream any program writes.
const int StandardError = 2;

// Writes the bytes to standard error, going on after partial writes. A
// failure is ignored; a pipe without a reader or a file-size limit fails the
// write instead of raising SIGPIPE or SIGXFSZ, which would change how the
// process ends.
void WriteToStandardError(const char* text, unsigned long length);
