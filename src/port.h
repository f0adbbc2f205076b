// SPDX-License-Identifier: ISC
// The byte-wide port instructions. Without access to the port the processor
// refuses them and the kernel raises SIGSEGV. Always inlined, at -O0 too: the
// fault belongs to the caller's line of the report, not to a frame of its own.
#pragma once

__attribute__((always_inline)) inline unsigned char InByte(unsigned short port)
{
    unsigned char value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

__attribute__((always_inline)) inline void OutByte(unsigned short port, unsigned char value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}
