// SPDX-License-Identifier: ISC
#include "runtime.h"

#include "../arch/syscall.h"

namespace {
const int StandardError = 2;
const int BlockSignals = 0; // SIG_BLOCK
const unsigned long long BrokenPipeSignal = 1ULL << (13 - 1); // SIGPIPE
const unsigned long long FileTooLargeSignal = 1ULL << (25 - 1); // SIGXFSZ
}

void WriteToStandardError(const char* text, unsigned long length)
{
    // Blocked, not ignored: the write fails (EPIPE, or EFBIG past a file-size
    // limit the parent set) instead of killing the process, and every other
    // path of the program keeps their defaults without paying a system call
    // for it. The process ends right after, so they stay blocked.
    unsigned long long mask = BrokenPipeSignal | FileTooLargeSignal;
    SystemCall(__NR_rt_sigprocmask, BlockSignals, reinterpret_cast<long>(&mask), 0, sizeof mask);
    while (length > 0) {
        long written = SystemCall(__NR_write, StandardError, reinterpret_cast<long>(text),
                                  static_cast<long>(length));
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<unsigned long>(written);
    }
}
