/* SPDX-License-Identifier: ISC */
/* Process entry for i386. The kernel leaves the argument count at the stack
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
    movl    %esp, %eax          /* stack top */
    movl    (%esp), %ecx        /* argument count */
    leal    4(%esp), %edx       /* argument vector */
    andl    $-16, %esp          /* the ABI wants 16-byte alignment at each call */
    subl    $4, %esp
    pushl   %eax
    pushl   %edx
    pushl   %ecx
    call    Start
    hlt
    .size _start, .-_start

/* The fault handlers' return (see fault.cpp), in the form debuggers
 * recognise as a signal frame's. */
    .globl RestoreAfterSignal
    .type RestoreAfterSignal, @function
RestoreAfterSignal:
    movl    $__NR_rt_sigreturn, %eax
    int     $0x80
    hlt
    .size RestoreAfterSignal, .-RestoreAfterSignal
