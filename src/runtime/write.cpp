#include "runtime.h"

#include "../arch/syscall.h"

namespace {
const int StandardError = 2;
const int BlockSignals = 0; // SIG_BLOCK
const unsigned long long BrokenPipeSignal = 1ULL << (13 - 1); // SIGPIPE
}

void WriteToStandardError(const char* text, unsigned long length)
{
    // Blocked, not ignored: the write fails with EPIPE instead, and every
    // other path of the program keeps SIGPIPE's default without paying a
    // system call for it. The process ends right after, so it stays blocked.
    unsigned long long mask = BrokenPipeSignal;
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
