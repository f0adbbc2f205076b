// SPDX-License-Identifier: ISC
// Starts a program holding access to one port, as a supervising program
// that called ioperm would start it: the grant is inherited across fork and
// kept across exec and a change of user. For the VM tests of a shell that
// already has access when the bash builtin is loaded.
// Usage: with_port PORT PROGRAM [ARGUMENT...]
#include <stdio.h>
#include <stdlib.h>
#include <sys/io.h>
#include <unistd.h>

int main(int count, char** arguments)
{
    if (count < 3) {
        fprintf(stderr, "usage: with_port PORT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    if (ioperm(strtoul(arguments[1], nullptr, 10), 1, 1) != 0) {
        perror("ioperm");
        return 1;
    }
    execvp(arguments[2], arguments + 2);
    perror(arguments[2]);
    return 127;
}
