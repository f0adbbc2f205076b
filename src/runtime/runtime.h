// The run-time support every program of this project is built on: process
// entry and end, and writing to standard error. Programs link no C library,
// so this is all they have.
#pragma once

// Each program defines its main routine. Count is the number of arguments
// after the command name; texts is the argument vector, texts[0] being the
// command name. The result is the exit status.
int Main(int count, char** texts);

// Ends the process at once with the status (its low eight bits reach the
// parent).
[[noreturn]] void EndProcess(int status);

// Writes the bytes to standard error, going on after partial writes. A
// failure is ignored; a pipe without a reader fails the write instead of
// raising SIGPIPE, which would change how the process ends.
void WriteToStandardError(const char* text, unsigned long length);

// The stack pointer as the kernel handed it to the process entry.
extern unsigned long StackTop;

// Called by the per-architecture process entry; never returns.
extern "C" [[noreturn]] void Start(long argumentCount, char** arguments, void* stackTop);
