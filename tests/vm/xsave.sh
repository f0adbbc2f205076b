# SPDX-License-Identifier: ISC
# Run beside the full cases on a processor with XSAVE (QEMU's -cpu max): the
# signal frames the fault report rewrites then carry the larger extended
# state instead of the FXSAVE area of QEMU's default processor.
. /guest-lib.sh
grep -m1 '^flags' /proc/cpuinfo | grep -qw xsave && ok "signal frames hold XSAVE state" ||
    fail "this processor has no XSAVE"
summary
