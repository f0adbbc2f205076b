/* SPDX-License-Identifier: ISC */
/* Called at the start of every routine compiled with -pg, which the build
 * uses only so that the compiler keeps a frame in each one (the fault
 * report's walk follows them): nothing counts. It runs before the routine's
 * own code, so it must change no register and no flag: a bare return.
 * The same on both widths. */
    .section .note.GNU-stack,"",@progbits

    .text
    .globl mcount
    .type mcount, @function
mcount:
    ret
    .size mcount, .-mcount
