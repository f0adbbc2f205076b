// SPDX-License-Identifier: ISC
// Start-up: the fault handlers in, then the main routine, then the end.
#include "runtime.h"

#include "../arch/syscall.h"

#include <asm-generic/errno-base.h>
#include <asm/poll.h>
#include <linux/auxvec.h>
#include <linux/fcntl.h>

bool PrivilegedExec;

namespace {
// The environment's words, which the auxiliary vector follows.
char** Environment;

// The value of an entry of the auxiliary vector, or 0 if it holds none of
// that type.
unsigned long AuxiliaryValue(unsigned long type)
{
    char** word = Environment;
    while (*word != nullptr)
        ++word;
    // Pairs of type and value, up to type 0.
    for (unsigned long* entry = reinterpret_cast<unsigned long*>(word + 1); entry[0] != 0; entry += 2) {
        if (entry[0] == type)
            return entry[1];
    }
    return 0;
}

// A process whose exec raised its privileges may have been started with
// descriptors 0 to 2 closed by whoever started it: the first file it opens
// would then land there, and its messages go into that file or nowhere. So
// each closed one is opened on /dev/null first, as C libraries do for such
// programs; where that fails, the process ends with status 1 at once.
void OpenStandardDescriptors()
{
    struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // One call asks after all three; poll refuses more descriptors than
    // RLIMIT_NOFILE allows, and then each is asked after alone.
    bool asked = SystemCall(__NR_poll, reinterpret_cast<long>(standard), 3, 0) >= 0;
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        bool closed = asked ? (standard[descriptor].revents & POLLNVAL) != 0
                            : SystemCall(__NR_fcntl, descriptor, F_GETFD) == -EBADF;
        // The lower ones are open by now, so the open takes this one.
        if (closed && SystemCall(__NR_open, reinterpret_cast<long>("/dev/null"), O_RDWR | O_NOCTTY) != descriptor)
            EndProcess(1);
    }
}

} // namespace

extern "C" void Start(long wordCount, char** words, void* stackTop)
{
    StackTop = reinterpret_cast<unsigned long>(stackTop);
    // The kernel puts the environment right after the argument vector's
    // closing null word.
    Environment = words + wordCount + 1;
    PrivilegedExec = AuxiliaryValue(AT_SECURE) != 0;
    if (PrivilegedExec)
        OpenStandardDescriptors();
    InstallFaultHandlers();
    // A command line without even a command name (execve with an empty
    // vector) counts as no argument: Main never reads past the count.
    EndProcess(Main(static_cast<int>(wordCount) - 1, words + 1));
}
