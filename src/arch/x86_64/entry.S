/* SPDX-License-Identifier: ISC */
/* Process entry for x86_64. The kernel leaves the argument count at the stack
 * pointer and the argument vector right above it. The stack pointer at entry
 * is handed on as the top of the stack: no frame of ours lies at or above it,
 * which bounds the fault report's walk. A zero frame pointer ends that walk. */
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
    .section .note.GNU-stack,"",@progbits

/* Where a signal handler returns: the kernel puts back the (possibly
 * rewritten) interrupted context. The usual rt_sigreturn sequence, so that
 * debuggers recognise a signal frame. */
    .text
    .globl RestoreAfterSignal
    .type RestoreAfterSignal, @function
RestoreAfterSignal:
    movq    $15, %rax           /* rt_sigreturn */
    syscall
    hlt
    .size RestoreAfterSignal, .-RestoreAfterSignal
