#!/bin/sh
# SPDX-License-Identifier: ISC
# Boots a VM with the examples, its printer and second serial port connected
# to files, and checks on the host, after the VM has stopped, that exactly
# what the examples sent arrived, byte for byte (and nothing from the runs
# that were refused). Usage: run-examples.sh KERNEL BUILD-DIR
top=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
"$top/scripts/lib/boot-vm" --check-writes --parallel "$scratch/printer" --serial "$scratch/serial" \
    "$1" "$2" "$top/tests/vm/examples.sh" || exit 1
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }
printf 'Hello, printer!\nSecond line.\nHello, printer!\nSecond line.\n' >"$scratch/printed"
printf 'Hello over the serial line\n' >"$scratch/sent"
check "the printer received both print jobs, byte for byte" 'cmp "$scratch/printed" "$scratch/printer"'
check "the serial line received the line, byte for byte" 'cmp "$scratch/sent" "$scratch/serial"'
[ $fail = 0 ] || { echo "printer:"; od -c "$scratch/printer" | head; echo "serial:"; od -c "$scratch/serial" | head; }
exit $fail
