// SPDX-License-Identifier: ISC
/* The tool's logic as an ordinary C program on the C library, built static
 * and dynamic by the benchmark to show what the library's start-up costs. */
#include "../src/command.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/io.h>
#include <unistd.h>

static void Caught(int signal) { _exit(signal == SIGBUS ? 214 : signal == SIGFPE ? 200 : 216); }

static int Read(const char* text)
{
    if (*text == '\0')
        return -1;
    long value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return -1;
        if (value < 100000)
            value = value * 10 + (*text - '0');
    }
    return (int)value;
}

static int Reject(const char* message)
{
    fputs(message, stderr);
    return 2;
}

int main(int argc, char** argv)
{
    struct sigaction action = {0};
    action.sa_handler = Caught;
    sigaction(SIGFPE, &action, NULL);
    sigaction(SIGSEGV, &action, NULL);
    sigaction(SIGBUS, &action, NULL);
    sigaction(SIGILL, &action, NULL);
    if (argc < 2)
        return ioperm(ProbeFirstPort, ProbePortCount, 1) != 0;
    int port = Read(argv[1]);
    if (port < 0 || port > HighestPort)
        return Reject(port < 0 ? InvalidPortText : LargePortText);
    ioperm((unsigned long)port, 1, 1);
    if (argc < 3)
        return inb((unsigned short)port);
    int byte = Read(argv[2]);
    if (byte < 0 || byte > HighestByte)
        return Reject(byte < 0 ? InvalidByteText : LargeByteText);
    outb((unsigned char)byte, (unsigned short)port);
    return 0;
}
