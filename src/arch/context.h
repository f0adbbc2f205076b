// SPDX-License-Identifier: ISC
// The signal context of the architecture being built.
#pragma once

#if defined(__x86_64__)
#include "x86_64/context.h"
#elif defined(__i386__)
#include "i386/context.h"
#endif
