/* SPDX-License-Identifier: ISC */
/* Called at the start of every routine compiled with -pg, which the build
 * uses only so that the compiler keeps a frame in each one: nothing counts.
 * The same on both widths. */
    .text
    .globl mcount
    .type mcount, @function
mcount:
    ret
    .size mcount, .-mcount
    .section .note.GNU-stack,"",@progbits
