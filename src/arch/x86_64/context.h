// SPDX-License-Identifier: ISC
// The interrupted register context a signal handler receives on x86_64, and
// how to make it resume elsewhere.
#pragma once

#include <asm/signal.h>
#include <asm/sigcontext.h>
#include <asm/ucontext.h>

inline unsigned long InterruptedAddress(const ucontext* context) { return context->uc_mcontext.rip; }
inline unsigned long InterruptedFrame(const ucontext* context) { return context->uc_mcontext.rbp; }

// The x87 status word of the saved fxsave area; null without a saved state.
inline unsigned short* FloatingPointStatus(ucontext* context)
{
    _fpstate* state = reinterpret_cast<_fpstate*>(context->uc_mcontext.fpstate);
    return state != nullptr ? &state->swd : nullptr;
}

inline void ResumeIn(ucontext* context, void (*routine)(), unsigned long first,
                     unsigned long second, unsigned long third)
{
    // The arguments travel in registers: the handler writes nothing to the
    // stack, so it cannot overwrite the signal frame the kernel reads back.
    sigcontext& registers = context->uc_mcontext;
    registers.rip = reinterpret_cast<unsigned long>(routine);
    registers.rdi = first;
    registers.rsi = second;
    registers.rdx = third;
    // Past the interrupted code's 128-byte red zone, and as if called: the
    // return-address slot at rsp, rsp + 8 on a 16-byte boundary. The routine
    // never returns; its frames take the place of the spent signal frame.
    registers.rsp = ((registers.rsp - 128) & ~15ul) - 8;
    registers.eflags &= ~0x400ul; // the direction flag, clear at every call
}
