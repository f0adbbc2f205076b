// SPDX-License-Identifier: ISC
// A stand-in for util-linux's flock(1) in the VMs, whose busybox has none:
// the one form the example scripts use, a lock on a descriptor they hold
// open, waited for or, with -n, given up at once (status 1).
// Usage: flock [-n] DESCRIPTOR
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>

int main(int count, char** arguments)
{
    bool wait = true;
    if (count == 3 && strcmp(arguments[1], "-n") == 0) {
        wait = false;
        ++arguments, --count;
    }
    if (count != 2) {
        fprintf(stderr, "usage: flock [-n] DESCRIPTOR\n");
        return 64;
    }
    if (flock(atoi(arguments[1]), LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (!wait)
            return 1;
        perror("flock");
        return 1;
    }
    return 0;
}
