// SPDX-License-Identifier: ISC
// libFuzzer target: the decimal reader against an oracle that works on the
// digit string instead of by arithmetic.
#include "../../src/decimal.h"
#include "oracle.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A command-line argument ends at its first NUL byte.
    std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    int reading = ReadDecimalArgument(text.c_str());
    if (!ReadingIsRight(text, reading)) {
        fprintf(stderr, "wrong reading %d for a text of %zu bytes\n", reading, text.size());
        abort();
    }
    return 0;
}
