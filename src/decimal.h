// SPDX-License-Identifier: ISC
// Reading of the tool's numeric arguments, and of the numbers in the
// administrator's port list, by the same rules.
#pragma once

// The value of a plain decimal numeral (digits only: no sign, blank or base
// prefix; leading zeros allowed), or -1 when the text is empty or holds any
// other byte: the first such byte decides. The text may be of any length. A
// numeral too large for an int gives the largest int, so it stays above
// every range a caller checks and can never wrap round into a small or
// negative number.
int ReadDecimalArgument(const char* text);

// The same reading of the `length` bytes at `text`, which need not end in a
// NUL byte (a NUL among them is a byte like any other non-digit).
int ReadDecimal(const char* text, unsigned long length);
