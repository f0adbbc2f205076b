// SPDX-License-Identifier: ISC
// Starts a program with signals blocked, pending or ignored, as a parent can
// hand them on across exec (a service manager that waits with signalfd, a
// job runner that ignores SIGTERM). For the VM tests, where busybox has no
// such tool; and with --default, with signals back at their default action,
// as a background job of busybox sh cannot have INT and QUIT otherwise.
// Usage: with_signals [--default LIST] BLOCK PEND IGNORE PROGRAM [ARGUMENT...]
// where each list is comma-separated signal numbers, or - for none; in
// PEND, N is made pending for the thread and pN for the process (the
// kernel keeps one of each).
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

template <typename Action>
void ForEach(char* list, Action action)
{
    if (strcmp(list, "-") == 0)
        return;
    for (char* number = strtok(list, ","); number != nullptr; number = strtok(nullptr, ","))
        action(atoi(number + (*number == 'p')), *number == 'p');
}

} // namespace

int main(int count, char** arguments)
{
    if (count >= 3 && strcmp(arguments[1], "--default") == 0) {
        ForEach(arguments[2], [](int number, bool) { signal(number, SIG_DFL); });
        arguments += 2, count -= 2;
    }
    if (count < 5) {
        fprintf(stderr, "usage: with_signals [--default LIST] BLOCK PEND IGNORE PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    sigset_t blocked;
    sigemptyset(&blocked);
    ForEach(arguments[1], [&](int number, bool) { sigaddset(&blocked, number); });
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    // Raised while blocked, they stay pending across exec.
    ForEach(arguments[2], [](int number, bool process) { process ? kill(getpid(), number) : raise(number); });
    ForEach(arguments[3], [](int number, bool) { signal(number, SIG_IGN); });
    // A path is run as it is: execvp would hand a file the kernel cannot
    // run (ENOEXEC) to the shell as a script, hiding what exec said.
    if (strchr(arguments[4], '/') != nullptr)
        execv(arguments[4], arguments + 4);
    else
        execvp(arguments[4], arguments + 4);
    perror(arguments[4]);
    return 127;
}
