// SPDX-License-Identifier: ISC
// A small program on the tool's own entry and runtime that raises real
// faults on demand, so the run-time error report can be tested without
// port hardware. Usage: fault_fixture MODE [NUMBER]
#include "../../src/arch/syscall.h"
#include "../../src/decimal.h"
#include "../../src/runtime/runtime.h"

#include <asm/signal.h>

namespace {

bool Same(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Like every routine of the build, these keep a frame of their own, so the
// walk starts here and each recursion below counts one line.
__attribute__((noinline)) void UndefinedInstruction() { asm volatile("ud2"); }

// The same with the direction flag set, as string code may leave it: the
// routine the fault resumes in must find it clear, as at every call (this
// fixture's mcount checks each entry).
__attribute__((noinline)) void UndefinedInstructionBackwards() { asm volatile("std\n\tud2"); }

// A load from address 0: an access violation that is not a port instruction.
__attribute__((noinline)) void BadAddress() { asm volatile("movb 0, %%al" : : : "eax"); }

__attribute__((noinline)) void DivideByZero()
{
    asm volatile("xorl %%edx, %%edx\n\t"
                 "movl $1, %%eax\n\t"
                 "xorl %%ecx, %%ecx\n\t"
                 "divl %%ecx" ::: "eax", "ecx", "edx");
}

// x87 control word bits that mask each exception.
const unsigned short MaskInvalid = 1, MaskDenormal = 2, MaskZeroDivide = 4, MaskOverflow = 8,
                     MaskUnderflow = 16, MaskPrecision = 32;

// Unmasks one x87 exception, raises it with an operation that raises no
// other, then waits: the pending exception faults at the wait.
__attribute__((noinline)) void FloatingPointFault(unsigned short unmask)
{
    unsigned short control = static_cast<unsigned short>(0x037f & ~unmask);
    static const float Zero = 0.0f, Three = 3.0f;
    static const unsigned Denormal = 1;     // the smallest single-precision denormal
    static const int Large = 20000, Small = -20000; // powers of two out of range, exactly
    asm volatile("fninit\n\tfldcw %0" : : "m"(control));
    switch (unmask) {
    case MaskZeroDivide:
        asm volatile("fld1\n\tfdivs %0" : : "m"(Zero));
        break;
    case MaskInvalid:
        asm volatile("fld1\n\tfchs\n\tfsqrt");
        break;
    case MaskOverflow:
        asm volatile("fildl %0\n\tfld1\n\tfscale" : : "m"(Large));
        break;
    case MaskUnderflow:
        asm volatile("fildl %0\n\tfld1\n\tfscale" : : "m"(Small));
        break;
    case MaskPrecision:
        asm volatile("fld1\n\tfdivs %0" : : "m"(Three));
        break;
    case MaskDenormal:
        asm volatile("flds %0" : : "m"(Denormal));
        break;
    }
    asm volatile("fwait");
}

// Sets exactly these exception flags in the x87 status word, all unmasked,
// through the saved environment, then waits. Unlike arithmetic this gives the
// same flags on every processor and emulator (an emulated x87 may flag
// precision with every overflow, or never flag a denormal operand).
__attribute__((noinline)) void FloatingPointFlags(unsigned flags)
{
    unsigned environment[7]; // control, status, tag, and four pointer words
    asm volatile("fninit\n\tfnstenv %0" : "=m"(environment));
    environment[0] &= ~0x3fu;                             // unmask every exception
    environment[1] = (environment[1] & ~0xffu) | (flags & 0xff) | 0x80; // and summary
    asm volatile("fldenv %0\n\tfwait" : : "m"(environment));
}

// Depth active calls of this routine when the fault comes.
__attribute__((noinline)) int Recurse(int depth)
{
    if (depth <= 1) {
        UndefinedInstruction();
        return 0;
    }
    int result = Recurse(depth - 1);
    asm volatile("" : "+r"(result)); // no tail call, no accumulator loop
    return result + 1;
}

// A leaf that needs no stack, reached by a call in tail position: the shape
// an optimiser likes to turn into a frameless routine and a jump, which would
// drop the caller's line from the report.
__attribute__((noinline)) void BareLeafFault() { asm volatile("ud2"); }

int TailCount;

__attribute__((noinline)) void TailCaller(int count)
{
    TailCount += count;
    BareLeafFault();
}

// Points this routine's saved frame pointer (the link to its caller's frame)
// somewhere else, or at a place relative to its own frame (0: itself), then
// faults one call deeper. With word 1, the return address is overwritten
// instead; nothing returns through it, as the fault ends the process.
__attribute__((noinline)) void FaultBelowCorruptLink(unsigned long link, bool relative = false,
                                                     int word = 0)
{
    unsigned long* frame = static_cast<unsigned long*>(__builtin_frame_address(0));
    frame[word] = relative ? reinterpret_cast<unsigned long>(frame) + link : link;
    asm volatile("" : : : "memory");
    UndefinedInstruction();
    asm volatile("" : : : "memory"); // a call, not a tail jump: this frame stays
}

__attribute__((noinline)) void FaultWithFrame(unsigned long frame)
{
    // The frame pointer is never used again: the fault ends the process.
#if defined(__x86_64__)
    asm volatile("movq %0, %%rbp\n\tud2" : : "r"(frame));
#else
    asm volatile("movl %0, %%ebp\n\tud2" : : "r"(frame));
#endif
}

void AppendHex(char* at, unsigned long long value, int digits)
{
    for (int i = 0; i < digits; ++i)
        at[i] = "0123456789abcdef"[(value >> (4 * (digits - 1 - i))) & 15];
}

// Prints the blocked-signal mask and the set of ignored signals this process
// started with, as 16 hexadecimal digits each (bit n - 1 for signal n), then
// how each fault signal's handler is installed: its flags, and whether it
// returns through our own restorer (a kernel without a vDSO needs that).
void PrintSignalState()
{
    unsigned long long blocked = 0, ignored = 0;
    SystemCall(__NR_rt_sigprocmask, 0, 0, reinterpret_cast<long>(&blocked), sizeof blocked);
    for (int signal = 1; signal <= 64; ++signal) {
        KernelSignalAction action = {};
        if (SystemCall(__NR_rt_sigaction, signal, 0, reinterpret_cast<long>(&action), 8) == 0 &&
            reinterpret_cast<unsigned long>(action.handler) == 1) // SIG_IGN
            ignored |= 1ULL << (signal - 1);
    }
    char line[] = "blocked ################ ignored ################\n";
    AppendHex(line + 8, blocked, 16);
    AppendHex(line + 33, ignored, 16);
    SystemCall(__NR_write, 1, reinterpret_cast<long>(line), sizeof line - 1);
    const int faults[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL};
    for (int signal : faults) {
        KernelSignalAction action = {};
        SystemCall(__NR_rt_sigaction, signal, 0, reinterpret_cast<long>(&action), 8);
        const bool ours = action.restorer == RestoreAfterSignal;
        char handler[] = "signal ## flags ######## restorer ";
        AppendHex(handler + 7, static_cast<unsigned>(signal), 2);
        AppendHex(handler + 16, action.flags, 8);
        SystemCall(__NR_write, 1, reinterpret_cast<long>(handler), sizeof handler - 1);
        SystemCall(__NR_write, 1, reinterpret_cast<long>(ours ? "ours\n" : "other\n"), ours ? 5 : 6);
    }
}

[[noreturn]] void WaitForSignals()
{
    SystemCall(__NR_write, 1, reinterpret_cast<long>("ready\n"), 6);
    for (;;)
        SystemCall(__NR_pause);
}

} // namespace

int Main(int argumentCount, char** arguments)
{
    if (argumentCount < 1)
        return 1;
    const char* mode = arguments[0];
    int depth = argumentCount >= 2 ? ReadDecimalArgument(arguments[1]) : 1;
    // Garbage for a corrupt frame chain to point into.
    volatile unsigned long garbage[16];
    for (int i = 0; i < 16; ++i)
        garbage[i] = 0xdeadbeefUL * static_cast<unsigned long>(i + 1);

    if (Same(mode, "ud2"))
        UndefinedInstruction();
    else if (Same(mode, "ud2-backwards"))
        UndefinedInstructionBackwards();
    else if (Same(mode, "bad-address"))
        BadAddress();
    else if (Same(mode, "divide"))
        DivideByZero();
    else if (Same(mode, "x87-zero-divide"))
        FloatingPointFault(MaskZeroDivide);
    else if (Same(mode, "x87-invalid"))
        FloatingPointFault(MaskInvalid);
    else if (Same(mode, "x87-overflow"))
        FloatingPointFault(MaskOverflow);
    else if (Same(mode, "x87-underflow"))
        FloatingPointFault(MaskUnderflow);
    else if (Same(mode, "x87-precision"))
        FloatingPointFault(MaskPrecision);
    else if (Same(mode, "x87-denormal"))
        FloatingPointFault(MaskDenormal);
    else if (Same(mode, "x87-flags"))
        FloatingPointFlags(static_cast<unsigned>(depth));
    else if (Same(mode, "recurse"))
        return Recurse(depth);
    else if (Same(mode, "tail-call"))
        TailCaller(depth);
    else if (Same(mode, "signals"))
        PrintSignalState();
    else if (Same(mode, "link-garbage"))
        FaultBelowCorruptLink(reinterpret_cast<unsigned long>(&garbage[2]));
    else if (Same(mode, "link-down"))
        FaultBelowCorruptLink(-256UL, true);
    else if (Same(mode, "link-self"))
        FaultBelowCorruptLink(0, true);
    else if (Same(mode, "link-wild"))
        FaultBelowCorruptLink(~0xfUL);
    else if (Same(mode, "link-top"))
        FaultBelowCorruptLink(StackTop);
    else if (Same(mode, "return-null"))
        FaultBelowCorruptLink(0, false, 1);
    else if (Same(mode, "frame-null"))
        FaultWithFrame(0);
    else if (Same(mode, "frame-low"))
        FaultWithFrame(0x1000);
    else if (Same(mode, "frame-wild"))
        FaultWithFrame(~0xfUL);
    else if (Same(mode, "wait"))
        WaitForSignals();
    return garbage[0] == 0 ? 3 : 1;
}
