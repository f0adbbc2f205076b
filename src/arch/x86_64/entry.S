/* SPDX-License-Identifier: ISC */
/* Process entry for x86_64. The kernel leaves the argument count at the stack
 * pointer and the argument vector right above it. The stack pointer at entry
 * is handed on as the top of the stack: no frame of ours lies at or above it,
 * which bounds the fault report's walk. A zero frame pointer ends that walk. */
#include <asm/unistd.h>

    .section .note.GNU-stack,"",@progbits

    .text
    .globl _start
    .type _start, @function
_start:
    xorl    %ebp, %ebp
    movq    %rsp, %rdx          /* stack top */
    movq    (%rsp), %rdi        /* argument count */
    leaq    8(%rsp), %rsi       /* argument vector */
    andq    $-16, %rsp          /* the ABI wants 16-byte alignment at each call */
    call    Start
    hlt
    .size _start, .-_start

/* The fault handlers' return (see fault.cpp), in the form debuggers
 * recognise as a signal frame's. */
    .globl RestoreAfterSignal
    .type RestoreAfterSignal, @function
RestoreAfterSignal:
    movq    $__NR_rt_sigreturn, %rax
    syscall
    hlt
    .size RestoreAfterSignal, .-RestoreAfterSignal
