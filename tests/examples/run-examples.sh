#!/bin/sh
# SPDX-License-Identifier: ISC
# Boots a VM with the examples, its printer, second serial port and speaker
# connected to files, and checks on the host, after the VM has stopped, that
# exactly what the examples sent arrived, byte for byte (and nothing from
# the runs that were refused), and that the speaker sounded the tones asked
# for. Usage: run-examples.sh KERNEL BUILD-DIR TONES-PROGRAM
top=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
"$top/tests/vm/boot-vm" --check-writes --parallel "$scratch/printer" --serial "$scratch/serial" \
    --speaker "$scratch/speaker.wav" \
    "$1" "$2" "$top/tests/vm/examples.sh" || exit 1
. "$(dirname "$0")/../lib/tap.sh"
printf 'Hello, printer!\nSecond line.\nHello, printer!\nSecond line.\n' >"$scratch/printed"
printf 'Hello over the serial line\n' >"$scratch/sent"
# After them, only the "x" of the jobs ended midway.
check "the printer received both print jobs, byte for byte" \
    'head -c "$(wc -c <"$scratch/printed")" "$scratch/printer" | cmp "$scratch/printed" - &&
     [ -z "$(tail -c +"$(($(wc -c <"$scratch/printed") + 1))" "$scratch/printer" | tr -d x)" ]'
check "the serial line received the line, byte for byte" \
    'head -c "$(wc -c <"$scratch/sent")" "$scratch/serial" | cmp "$scratch/sent" - &&
     [ -z "$(tail -c +"$(($(wc -c <"$scratch/sent") + 1))" "$scratch/serial" | tr -d x)" ]'
# pc-beep: 1000 Hz for 300 ms, 2000 Hz twice for 200 ms (one 400 ms tone in
# the recording, which holds no silence), then 500 Hz asked for 10 seconds
# and ended after one. A tone lasts a little longer than asked: the guest's
# calls around the pause take time too.
"$3" "$scratch/speaker.wav" >"$scratch/tones"
cat "$scratch/tones"
tone() { sed -n "$1p" "$scratch/tones" | awk -v hz="$2" -v low="$3" -v high="$4" \
    '{ exit !($1 >= hz * 0.98 && $1 <= hz * 1.02 && $2 >= low && $2 <= high) }'; }
check "three tones, no more" '[ "$(wc -l <"$scratch/tones")" = 3 ]'
check "1000 Hz within 2%, for 300 ms" 'tone 1 1000 290 600'
check "2000 Hz within 2%, for 200 ms twice" 'tone 2 2000 380 900'
check "500 Hz, silent within half a second of SIGTERM" 'tone 3 500 700 1500'
[ $tap_failed = 0 ] || { echo "printer:"; od -c "$scratch/printer" | head; echo "serial:"; od -c "$scratch/serial" | head; }
finish
