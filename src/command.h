// SPDX-License-Identifier: ISC
// The command line's limits and answers, shared by the executable and the
// bash builtin, so that both take and refuse the same arguments in the same
// words. A fixed text per failure: the argument itself is never echoed, as
// it can hold terminal control codes.
#pragma once

// The three registers of a PC's first parallel port.
const int ProbeFirstPort = 888;
const int ProbePortCount = 3;
// The PC's legacy devices; scripts rely on a larger number being refused.
const int HighestPort = 1023;
const int HighestByte = 255;
const int BadArgumentStatus = 2;

const char InvalidPortText[] = "ioport: invalid port number (expected 0 to 1023)\n";
const char LargePortText[] = "ioport: port number too large (expected 0 to 1023)\n";
const char InvalidByteText[] = "ioport: invalid byte value (expected 0 to 255)\n";
const char LargeByteText[] = "ioport: byte value too large (expected 0 to 255)\n";
