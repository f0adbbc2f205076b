// SPDX-License-Identifier: ISC
#include "program.h"

#include "../arch/syscall.h"

#include <asm/signal.h>

namespace {
const unsigned long long BrokenPipeSignal = 1ULL << (SIGPIPE - 1);
const unsigned long long FileTooLargeSignal = 1ULL << (SIGXFSZ - 1);
}

void WriteToStandardError(const char* text, unsigned long length)
{
    // Blocked, not ignored: the write fails (EPIPE, or EFBIG past a file-size
    // limit the parent set) instead of killing the process, and every other
    // path of the program keeps their defaults without paying a system call
    // for it. The process ends right after, so they stay blocked.
    unsigned long long mask = BrokenPipeSignal | FileTooLargeSignal;
    SystemCall(__NR_rt_sigprocmask, SIG_BLOCK, reinterpret_cast<long>(&mask), 0, sizeof mask);
    while (length > 0) {
        long written = SystemCall(__NR_write, StandardError, reinterpret_cast<long>(text),
                                  static_cast<long>(length));
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<unsigned long>(written);
    }
}
