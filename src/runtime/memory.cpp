// SPDX-License-Identifier: ISC
// The compiler may turn loops and aggregate copies into calls to these even
// in freestanding code; without a C library the program supplies them.
#include <stddef.h>

extern "C" void* memset(void* destination, int value, size_t size)
{
    unsigned char* bytes = static_cast<unsigned char*>(destination);
    while (size-- > 0)
        *bytes++ = static_cast<unsigned char>(value);
    return destination;
}

extern "C" void* memcpy(void* destination, const void* source, size_t size)
{
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    while (size-- > 0)
        *to++ = *from++;
    return destination;
}
