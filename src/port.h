// SPDX-License-Identifier: ISC
// The byte-wide port instructions. Without access to the port the processor
// refuses them and the kernel raises SIGSEGV.
#pragma once

inline unsigned char InByte(unsigned short port)
{
    unsigned char value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void OutByte(unsigned short port, unsigned char value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}
