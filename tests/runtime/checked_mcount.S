/* SPDX-License-Identifier: ISC */
/* The fault fixture's mcount, in place of the tool's bare return. Every
 * routine calls it once its frame pointer is set; called from the first
 * bytes of RaiseRunError, the routine a caught fault resumes in, it checks
 * that routine's entry as the ABI promises every call: the stack pointer,
 * as it was at entry (rbp + 8; esp: ebp + 4), 8 (12) past a 16-byte
 * boundary, and the direction flag clear. A resumption otherwise ends the
 * fixture at once with status 98 and a line on standard error. Only there:
 * the kernel enters a signal handler as it sees fit (i386 ones on some
 * kernels and under QEMU's user mode off the boundary). Registers and flags
 * are kept, as the bare return keeps them (i386's regparm arguments are in
 * eax, edx and ecx). */
    .section .note.GNU-stack,"",@progbits

    .section .rodata
complaint:
    .ascii "fault_fixture: resumed with the stack misaligned or the direction flag set\n"
    .set complaint_length, . - complaint

    .text
    .globl mcount
    .type mcount, @function
mcount:
#ifdef __x86_64__
    pushfq
    pushq %rax
    movq 16(%rsp), %rax             /* where mcount returns to */
    subq $_Z13RaiseRunErrortmm, %rax
    cmpq $32, %rax
    popq %rax
    jae 2f                          /* not RaiseRunError's call */
    testl $0x400, (%rsp)
    jnz 1f
    testq $15, %rbp
    jnz 1f
2:  popfq
    ret
1:  movl $1, %eax                   /* write */
    movl $2, %edi
    leaq complaint(%rip), %rsi
    movl $complaint_length, %edx
    syscall
    movl $231, %eax                 /* exit_group */
    movl $98, %edi
    syscall
#else
    pushfl
    pushl %eax
    movl 8(%esp), %eax              /* where mcount returns to */
    subl $_Z13RaiseRunErrortmm, %eax
    cmpl $32, %eax
    popl %eax
    jae 2f                          /* not RaiseRunError's call */
    testl $0x400, (%esp)
    jnz 1f
    pushl %ebp                      /* a copy to mask: ebp stays as it is */
    andl $15, (%esp)
    cmpl $8, (%esp)
    leal 4(%esp), %esp              /* the copy dropped, the flags kept */
    jne 1f
2:  popfl
    ret
1:  movl $4, %eax                   /* write */
    movl $2, %ebx
    movl $complaint, %ecx
    movl $complaint_length, %edx
    int $0x80
    movl $252, %eax                 /* exit_group */
    movl $98, %ebx
    int $0x80
#endif
    .size mcount, .-mcount
