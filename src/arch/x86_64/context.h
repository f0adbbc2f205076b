// SPDX-License-Identifier: ISC
// The interrupted register context a signal handler receives on x86_64, and
// how to make it resume elsewhere.
#pragma once

#include <asm/signal.h>
#include <asm/sigcontext.h>
#include <asm/ucontext.h>

// The routine a caught fault resumes in, called as the ABI calls anything:
// error number, address and frame in rdi, rsi and rdx (ResumeIn below).
#define RUN_ERROR_ABI
using RunErrorRoutine = void (*)(unsigned short number, unsigned long address, unsigned long frame);

inline unsigned long InterruptedAddress(const ucontext* context) { return context->uc_mcontext.rip; }
inline unsigned long InterruptedFrame(const ucontext* context) { return context->uc_mcontext.rbp; }

// The x87 status word of the saved fxsave area; null without a saved state.
inline unsigned short* FloatingPointStatus(ucontext* context)
{
    _fpstate* state = reinterpret_cast<_fpstate*>(context->uc_mcontext.fpstate);
    return state != nullptr ? &state->swd : nullptr;
}

inline void ResumeIn(ucontext* context, RunErrorRoutine routine, unsigned short number,
                     unsigned long address, unsigned long frame)
{
    // The arguments travel in registers: the handler writes nothing to the
    // stack, so it cannot overwrite the signal frame the kernel reads back.
    sigcontext& registers = context->uc_mcontext;
    registers.rip = reinterpret_cast<unsigned long>(routine);
    registers.rdi = number;
    registers.rsi = address;
    registers.rdx = frame;
    // Past the interrupted code's 128-byte red zone, and as if called: the
    // return-address slot at rsp, rsp + 8 on a 16-byte boundary. The routine
    // never returns; its frames take the place of the spent signal frame.
    registers.rsp = ((registers.rsp - 128) & ~15ul) - 8;
    registers.eflags &= ~0x400ul; // the direction flag, clear at every call
}
