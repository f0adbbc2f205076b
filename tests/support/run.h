// SPDX-License-Identifier: ISC
// Runs a program under test as a child process and collects what it did.
// Every child runs without CAP_SYS_RAWIO, so that no host-side test can ever
// reach a real I/O port, whoever runs the tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

enum class ErrorStream {
    File,       // a regular file: no terminal, so the long walk limit
    Closed,     // descriptor 2 closed
    BrokenPipe, // a pipe whose reading end is already closed
    Terminal,   // a pseudo-terminal
    ReadOnly,   // open, but for reading only: every write fails
};

struct Invocation {
    std::vector<std::string> arguments; // after the command name
    ErrorStream error = ErrorStream::File;
    // Sent once the program has written "ready\n" to standard output.
    int signalWhenReady = 0;
    bool emptyEnvironment = false;
    bool closeInputAndOutput = false; // descriptors 0 and 1 closed
    bool noArgumentVector = false;    // not even the command name
    // State a parent hands on across exec: signals blocked, signals ignored,
    // a limit on the size of files written (bytes; -1 for none).
    std::vector<int> blockedSignals;
    std::vector<int> ignoredSignals;
    std::vector<int> pendingSignals; // raised while blocked: still pending at exec
    long fileSizeLimit = -1;
};

struct Outcome {
    int status = -1; // exit status, or -1 if a signal ended the process
    int signal = 0;  // the signal that ended it, or 0
    std::string out;
    std::string err;
};

// The command that runs an executable: IOPORT_EMULATOR, split at blanks
// (qemu user-mode emulation of an 80486 for the i386 build on this kind of
// host), then the executable.
std::vector<std::string> CommandFor(const std::string& executable);

// Whether the build under test runs under IOPORT_EMULATOR.
bool Emulated();

// Whether this process can open both ends of a pseudo-terminal: a build
// chroot may hold a /dev/ptmx that its /dev/pts does not serve.
bool TerminalUsable();

// The executable named by the environment variable; fails the test run if
// it is not set.
std::string ExecutableFrom(const char* variable);

Outcome RunProgram(const std::vector<std::string>& command, const Invocation& invocation);

// What one run with these arguments did, for the executable in
// IOPORT_EXECUTABLE.
Outcome RunTool(const std::vector<std::string>& arguments);

// The same, with strace answering one system call as told instead of the
// kernel (the answer of its -e inject=: "error=EPERM", "retval=10:when=1").
// A native executable only: under emulation strace would see the emulator.
Outcome RunToolAnswering(const std::string& systemCall, const std::string& answer,
                         const std::vector<std::string>& arguments);

// The address ranges of an ELF executable's loaded, executable segments.
struct CodeRange {
    unsigned long long start;
    unsigned long long end;
};
std::vector<CodeRange> CodeRangesOf(const std::string& executable);
bool InCode(const std::vector<CodeRange>& ranges, unsigned long long address);

std::vector<std::string> Lines(const std::string& text);

// The run-time error report, taken apart. Well formed means: the first line
// "Runtime error N at $ADDRESS", then "  $ADDRESS" with the same address,
// then one "  $ADDRESS" line per active call, then an empty line, and
// nothing else; addresses in upper-case hexadecimal of the given width.
struct Report {
    bool wellFormed = false;
    std::string problem;
    unsigned number = 0;
    unsigned long long address = 0;
    std::vector<unsigned long long> calls;
};
Report ParseReport(const std::string& text, size_t addressDigits);

// Checks that the program ended with run-time error NUMBER and a well-formed
// report whose fault address lies in the code of the executable named by
// the environment variable; gives the report.
Report ExpectReport(const Outcome& outcome, unsigned number, const char* variable = "IOPORT_FIXTURE");

// The address width of the build under test, in hexadecimal digits: 8 or
// 16, as the ELF class of IOPORT_EXECUTABLE says.
size_t AddressDigits();

// Shows an argument vector readably in test failures.
void PrintArguments(const std::vector<std::string>& arguments, std::ostream* out);
