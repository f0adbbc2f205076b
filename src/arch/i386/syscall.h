// SPDX-License-Identifier: ISC
// System calls on i386: number in eax, arguments in ebx, ecx, edx, esi, edi.
#pragma once

inline long SystemCall(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0)
{
    long result;
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "0"(number), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e)
                 : "memory");
    return result;
}
