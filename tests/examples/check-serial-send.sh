#!/bin/sh
# SPDX-License-Identifier: ISC
# serial-send against the stand-in for the tool, under busybox sh, dash
# and bash --posix: its usage errors, the UART set up, each byte sent and
# the UART put back as found, and a transmitter that stays full or busy.
# Run it alone: ctest --preset tests -R '^examples\.host\.serial-send$' -V
# Usage: check-serial-send.sh EXAMPLES-DIR
. "$(dirname "$0")/host-lib.sh"

for shell in "busybox sh" dash "bash --posix"; do
    usage_errors serial-send <<'CASES'
-p COM2|-p must be a decimal number from 0 to 1016
-p 1017|-p must be from 0 to 1016
-s 7|-s must divide 115200 (9600, 19200, 38400, 115200...)
-s 0|-s must be from 2 to 115200
-s 230400|-s must be from 2 to 115200
-s 9600x|-s must be a decimal number from 2 to 115200
-t 0|-t must be from 1 to 999999999
-z hi|unknown option -z
-$(printf '\033') hi|unknown option
CASES

    # serial-send: the scratch register probed and the UART read, the
    # divisor set with the latch on (the format kept meanwhile), the
    # interrupt enable register only with it off, FIFOs, then each byte once
    # the holding register is empty, and the end once the transmitter is.
    # It is put back as found once the last bit has left, the transmit FIFO
    # emptied before the divisor changes.
    for input in words stdin; do
        fresh
        uart 3 1 11 12 0 1 77
        echo 96 >"$FAKE/read-765" # holding register and transmitter empty
        echo hi >"$FAKE/in"
        if [ $input = words ]; then example serial-send -s 19200 hi; else example serial-send -s 19200 <"$FAKE/in"; fi
        check "serial-send, $input: probe, the UART read, 8N1 at divisor 6, FIFOs, each byte, then the UART as found" \
            '[ $status = 0 ] && [ "$(calls)" = "767;767 90;767;763;761;764;762;763 131;760;761;760 6;761 0;763 3;761 0;762 7;764 3;765;760 104;765;760 105;765;760 10;765;762 5;763 131;760 12;761 0;763 3;761 1;764 11;762 1;767 77;" ] &&
             [ "$(uart_state)" = "3 1 11 12 0 1 77" ]'
    done
    while read -r register message; do
        fresh
        uart 27 0 8 1 0 0 0
        echo "$register" >"$FAKE/read-765"
        example serial-send -t 1 hi
        check "serial-send, line status $register: $message, the UART as found" \
            '[ $status = 1 ] && [ "$(cat "$FAKE/err")" = "serial-send: $message" ] && [ "$(uart_state)" = "27 0 8 1 0 0 0" ]'
    done <<'CASES'
0 transmitter full for 1 seconds (line status 0)
32 transmitter busy for 1 seconds (line status 32)
CASES
done
finish
