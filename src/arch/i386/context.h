// SPDX-License-Identifier: ISC
// The interrupted register context a signal handler receives on i386, and
// how to make it resume elsewhere.
#pragma once

#include <asm/signal.h>
#include <asm/sigcontext.h>
#include <asm/ucontext.h>

// The routine a caught fault resumes in takes error number, address and
// frame in eax, edx and ecx (ResumeIn below), not on the stack: regparm(3).
// Part of the type, so a routine declared otherwise does not compile.
#define RUN_ERROR_ABI __attribute__((regparm(3)))
typedef void(RUN_ERROR_ABI* RunErrorRoutine)(unsigned short number, unsigned long address,
                                             unsigned long frame);

inline unsigned long InterruptedAddress(const ucontext* context) { return context->uc_mcontext.eip; }
inline unsigned long InterruptedFrame(const ucontext* context) { return context->uc_mcontext.ebp; }

// The x87 status word of the saved state's fsave-format header, which the
// kernel converts back at sigreturn; null without a saved state.
inline unsigned* FloatingPointStatus(ucontext* context)
{
    _fpstate* state = context->uc_mcontext.fpstate;
    return state != nullptr ? reinterpret_cast<unsigned*>(&state->sw) : nullptr;
}

inline void ResumeIn(ucontext* context, RunErrorRoutine routine, unsigned short number,
                     unsigned long address, unsigned long frame)
{
    // The arguments travel in registers: the handler writes nothing to the
    // stack, so it cannot overwrite the signal frame (its saved floating-point
    // state lies just below the interrupted stack pointer) that the kernel
    // reads back at sigreturn.
    sigcontext& registers = context->uc_mcontext;
    registers.eip = reinterpret_cast<unsigned long>(routine);
    registers.eax = number;
    registers.edx = address;
    registers.ecx = frame;
    // As if called: the return-address slot at esp, and esp + 4 on a
    // 16-byte boundary. The routine never returns.
    registers.esp = (registers.esp & ~15ul) - 4;
    registers.eflags &= ~0x400ul; // the direction flag, clear at every call
}
