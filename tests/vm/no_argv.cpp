// SPDX-License-Identifier: ISC
// Runs a program with no argument vector at all (execve with an empty one),
// which the host-side tests cannot do to the i386 build: its emulator needs
// a vector of its own. Newer kernels put an empty name in, older ones pass
// none; either way the program must take it as no argument.
// Usage: no_argv PROGRAM
#include <stdio.h>
#include <unistd.h>

int main(int count, char** arguments)
{
    if (count != 2) {
        fprintf(stderr, "usage: no_argv PROGRAM\n");
        return 127;
    }
    char* none[] = {nullptr};
    execve(arguments[1], none, environ);
    perror(arguments[1]);
    return 127;
}
