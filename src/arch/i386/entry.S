/* SPDX-License-Identifier: ISC */
/* Process entry for i386. The kernel leaves the argument count at the stack
 * pointer and the argument vector right above it. The stack pointer at entry
 * is handed on as the top of the stack: no frame of ours lies at or above it,
 * which bounds the fault report's walk. A zero frame pointer ends that walk. */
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
    .section .note.GNU-stack,"",@progbits

/* The return from a signal handler, given to the kernel with SA_RESTORER so
 * that no return depends on the vDSO, which a kernel booted with vdso=0 or
 * vdso32=0 does not map: rt_sigreturn, in the form debuggers recognise. */
    .text
    .globl RestoreAfterSignal
    .type RestoreAfterSignal, @function
RestoreAfterSignal:
    movl    $173, %eax          /* rt_sigreturn */
    int     $0x80
    hlt
    .size RestoreAfterSignal, .-RestoreAfterSignal
