# SPDX-License-Identifier: ISC
# Random command lines as root, against the table of what each must do.
# Run it alone: tests/vm/boot-vm debian13-amd64 build/x86_64 tests/vm/fuzz.sh
. /guest-lib.sh
if command_fuzz /bin/ioport 400 20261213; then
    ok "random command lines follow the table"
else
    fail "random command lines (replay: command_fuzz /bin/ioport 400 20261213)"
fi

summary
