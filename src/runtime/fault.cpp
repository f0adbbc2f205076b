// SPDX-License-Identifier: ISC
// Fault catching: turns a processor fault into a run-time error, recorded
// and then ended through the process's end.
#include "runtime.h"

#include "../arch/context.h"
#include "../arch/syscall.h"

// Where a caught fault resumes, as if called, with its arguments in the
// registers RunErrorRoutine names (context.h).
[[noreturn]] RUN_ERROR_ABI void RaiseRunError(unsigned short number, unsigned long address,
                                              unsigned long frame);

namespace {

const unsigned short BusError = 214;
const unsigned short DivisionByZero = 200;
const unsigned short FloatingPointOverflow = 205;
const unsigned short FloatingPointUnderflow = 206;
const unsigned short InvalidFloatingPointOperation = 207;

// The x87 status word's exception flags.
const unsigned InvalidOperationFlag = 1;
const unsigned DenormalFlag = 2;
const unsigned ZeroDivideFlag = 4;
const unsigned OverflowFlag = 8;
const unsigned UnderflowFlag = 16;
const unsigned PrecisionFlag = 32;
const unsigned StackFaultFlag = 64;
const unsigned ExceptionFlags = 0xff;

unsigned short FloatingPointError(unsigned flags)
{
    if (flags & ZeroDivideFlag)
        return DivisionByZero;
    if (flags & (InvalidOperationFlag | PrecisionFlag | StackFaultFlag))
        return InvalidFloatingPointOperation;
    if (flags & OverflowFlag)
        return FloatingPointOverflow;
    if (flags & UnderflowFlag)
        return FloatingPointUnderflow;
    // A denormal operand has no number of its own among the run-time errors:
    // it gets the general one, as any other fault the program cannot explain.
    if (flags & DenormalFlag)
        return AccessViolation;
    return InvalidFloatingPointOperation;
}

unsigned short ErrorNumberFor(int signal, ucontext* context)
{
    switch (signal) {
    case SIGSEGV:
    case SIGILL:
        return AccessViolation;
    case SIGBUS:
        return BusError;
    case SIGFPE: {
        auto* status = FloatingPointStatus(context);
        if (status == nullptr || (*status & ExceptionFlags) == 0)
            return DivisionByZero;
        unsigned short number = FloatingPointError(*status & ExceptionFlags);
        // Pending x87 exceptions would fault again at the next
        // floating-point instruction once the state is restored.
        *status &= ~ExceptionFlags;
        return number;
    }
    default:
        return 0;
    }
}

void CatchFault(int signal, void*, void* interrupted)
{
    ucontext* context = static_cast<ucontext*>(interrupted);
    unsigned short number = ErrorNumberFor(signal, context);
    // Sigreturn installs the mask saved in the context, so that is where the
    // signal is unblocked: a fault while the error is being reported must not
    // find its signal blocked (the kernel would then kill the process).
    context->uc_sigmask &= ~(1ul << (signal - 1));
    if (number == 0)
        return;
    // Nothing is written or ended here: the report is written by ordinary
    // code once the handler has returned and the signal frame is spent.
    ResumeIn(context, RaiseRunError, number, InterruptedAddress(context), InterruptedFrame(context));
}

} // namespace

void RaiseRunError(unsigned short number, unsigned long address, unsigned long frame)
{
    RecordRunError(number, address, frame);
    EndProcess(number);
}

void InstallFaultHandlers()
{
    const int signals[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL};
    // Our own restorer, not the vDSO's: a kernel booted with vdso=0 or
    // vdso32=0 maps none for an i386 process, which would then return to
    // code on the non-executable stack.
    KernelSignalAction action = {CatchFault, SA_SIGINFO | SA_RESTORER,
                                 RestoreAfterSignal, 0};
    unsigned long long faults = 0;
    for (int signal : signals) {
        SystemCall(__NR_rt_sigaction, signal, reinterpret_cast<long>(&action), 0,
                   sizeof action.mask);
        faults |= 1ULL << (signal - 1);
    }
    // The mask is inherited across exec, and a fault whose signal is blocked
    // kills the process outright. Unblocked only after the handlers are in,
    // so that one already pending is caught too; every other signal keeps
    // what the parent left.
    SystemCall(__NR_rt_sigprocmask, SIG_UNBLOCK, reinterpret_cast<long>(&faults), 0,
               sizeof faults);
}
