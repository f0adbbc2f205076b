// SPDX-License-Identifier: ISC
// The system-call stub of the architecture being built, and the kernel's
// system-call numbers for it. A result from -4095 to -1 is a failure (-errno).
#pragma once

#include <asm/unistd.h>

#if defined(__x86_64__)
#include "x86_64/syscall.h"
#elif defined(__i386__)
#include "i386/syscall.h"
#else
#error "ioport runs on x86 only"
#endif
