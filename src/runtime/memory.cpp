// SPDX-License-Identifier: ISC
// Without a C library the program supplies what the compiler may call on
// its own. Of the compilers and levels the project builds (the presets' GCC
// at -O3, with -Os for the code run at most once; the compilers test's GCC
// at -O0, -O2, -Os and with a distribution's LTO flags, and Clang at -O3;
// both widths), only Clang for i386 calls one: memcpy, to copy the fault
// fixture's zero-initialised signal actions. GCC's own loop-to-call
// rewriting is switched off (-fno-tree-loop-distribute-patterns).
#include <stddef.h>

extern "C" void* memcpy(void* destination, const void* source, size_t size)
{
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    while (size-- > 0)
        *to++ = *from++;
    return destination;
}
