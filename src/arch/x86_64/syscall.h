// SPDX-License-Identifier: ISC
// System calls on x86_64: number in rax, arguments in rdi, rsi, rdx, r10, r8;
// the instruction itself overwrites rcx and r11.
#pragma once

inline long SystemCall(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0)
{
    long result;
    register long fourth asm("r10") = d;
    register long fifth asm("r8") = e;
    asm volatile("syscall"
                 : "=a"(result)
                 : "0"(number), "D"(a), "S"(b), "d"(c), "r"(fourth), "r"(fifth)
                 : "rcx", "r11", "memory");
    return result;
}
