// SPDX-License-Identifier: ISC
// The ioport builtin for bash: the executable's three forms, arguments,
// statuses and messages, without starting a process. Loaded with
//   enable -f /usr/lib/bash/ioport ioport
// Access is asked for each call and given back before the builtin returns:
// the I/O permission bitmap is inherited across fork and kept across exec,
// so a shell that kept it would hand port access to every command it starts.
// A refused request is answered before any port instruction, so the shell
// never takes the fault the executable reports.
#include "../command.h"
#include "../decimal.h"
#include "../port.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/io.h>

extern "C" {
#include <builtins.h>
#include <shell.h>
}

namespace {

// The executable's status for a refused port instruction.
const int RefusedStatus = 216;

int Reject(const char* message)
{
    fputs(message, stderr);
    fflush(stderr);
    return BadArgumentStatus;
}

int Refused(int port)
{
    fprintf(stderr, "ioport: port %d: access refused (%s)\n", port, strerror(errno));
    fflush(stderr);
    return RefusedStatus;
}

} // namespace

extern "C" int ioport_builtin(WORD_LIST* list)
{
    const char* arguments[2] = {};
    int count = 0;
    for (; list != nullptr && count < 2; list = list->next)
        arguments[count++] = list->word->word;

    if (count < 1) {
        if (ioperm(ProbeFirstPort, ProbePortCount, 1) != 0)
            return 1;
        ioperm(ProbeFirstPort, ProbePortCount, 0);
        return 0;
    }
    const int port = ReadDecimalArgument(arguments[0]);
    if (port < 0)
        return Reject(InvalidPortText);
    if (port > HighestPort)
        return Reject(LargePortText);
    // Judged before the request: unlike the executable, the shell would keep
    // a grant that nothing then gives back.
    int byte = 0;
    if (count == 2) {
        byte = ReadDecimalArgument(arguments[1]);
        if (byte < 0)
            return Reject(InvalidByteText);
        if (byte > HighestByte)
            return Reject(LargeByteText);
    }
    if (ioperm(port, 1, 1) != 0)
        return Refused(port);
    int status = 0;
    if (count < 2)
        status = InByte(static_cast<unsigned short>(port));
    else
        OutByte(static_cast<unsigned short>(port), static_cast<unsigned char>(byte));
    ioperm(port, 1, 0);
    return status;
}

extern "C" {

char ioport_name[] = "ioport";
char ioport_usage[] = "ioport [PORT [BYTE]]";
char ioport_doc0[] = "Move one byte between the shell and an x86 I/O port.";
char ioport_doc1[] = "";
char ioport_doc2[] = "Without arguments, probe whether this shell may use ports 888 to 890:";
char ioport_doc3[] = "status 0 if so, 1 if not. With PORT (0 to 1023), read the byte there:";
char ioport_doc4[] = "it becomes the status. With PORT and BYTE (0 to 255), write BYTE to";
char ioport_doc5[] = "PORT: status 0. A bad argument gives status 2, a refused port 216,";
char ioport_doc6[] = "each with one line on standard error. Access is asked for each call";
char ioport_doc7[] = "and given back before it returns. See ioport(1).";
char* ioport_doc[] = {ioport_doc0, ioport_doc1, ioport_doc2, ioport_doc3, ioport_doc4,
                      ioport_doc5, ioport_doc6, ioport_doc7, nullptr};

struct builtin ioport_struct = {ioport_name, ioport_builtin, BUILTIN_ENABLED,
                                ioport_doc, ioport_usage, nullptr};
}
