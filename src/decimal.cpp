// SPDX-License-Identifier: ISC
#include "decimal.h"

namespace {
const int LargestValue = 2147483647;
}

int ReadDecimal(const char* text, unsigned long length)
{
    // An unset shell variable arrives as an empty argument; taking it as 0
    // would silently address port 0, so it is not a numeral.
    if (length == 0)
        return -1;
    int value = 0;
    for (; length > 0; ++text, --length) {
        unsigned digit = static_cast<unsigned char>(*text) - static_cast<unsigned>('0');
        if (digit > 9)
            return -1;
        // Saturate instead of overflowing, but keep reading: a later
        // non-digit must still reject the whole text.
        if (value > (LargestValue - static_cast<int>(digit)) / 10)
            value = LargestValue;
        else
            value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

int ReadDecimalArgument(const char* text)
{
    unsigned long length = 0;
    while (text[length] != '\0')
        ++length;
    return ReadDecimal(text, length);
}
