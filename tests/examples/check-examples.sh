#!/bin/sh
# SPDX-License-Identifier: ISC
# The example scripts against a stand-in for the tool (./ioport here), which
# plays the hardware, under busybox sh, dash and bash --posix: every option
# and operand checked before the first port call, the exact port calls for a
# known input, the decoding of every clock format, missing devices, and the
# time limits, which QEMU's devices cannot show (its printer is busy only
# until the second status read after a strobe, and never reports an error).
# Usage: check-examples.sh EXAMPLES-DIR
. "$(dirname "$0")/host-lib.sh"

shell=-
check "the install's list of examples is every script in examples/ but the shared helpers" \
    '[ "$(echo $every_example)" = "$(cd "$examples" && ls | grep -vx shared.sh | tr "\n" " " | sed "s/ $//")" ]'
for shell in "busybox sh" dash "bash --posix"; do
    # Usage errors: what was wrong and the range, then the usage, on
    # standard error; status 2; no port call at all.
    while IFS='|' read -r name args message; do
        fresh
        eval "set -- $args"
        example "$name" "$@" </dev/null
        check "$name $args: a usage error, and no port touched" \
            '[ $status = 2 ] && [ ! -s "$FAKE/out" ] && [ "$(wc -l <"$FAKE/err")" = 2 ] &&
             [ "$(sed -n 1p "$FAKE/err")" = "$name: $message" ] && sed -n 2p "$FAKE/err" | grep -q "^usage: $name " &&
             [ ! -s "$FAKE/log" ]'
    done <<'CASES'
lpt-print|-p lpt1|-p must be a decimal number from 0 to 1021
lpt-print|-p 0x378|-p must be a decimal number from 0 to 1021
lpt-print|-p 1022|-p must be from 0 to 1021
lpt-print|-p ''|-p must be a decimal number from 0 to 1021
lpt-print|-p -5|-p must be a decimal number from 0 to 1021
lpt-print|-p 99999999999|-p must be from 0 to 1021
lpt-print|-p 9999999999999999999|-p must be from 0 to 1021
lpt-print|-t 99999999999999999999|-t must be from 1 to 999999999
lpt-print|-t soon|-t must be a decimal number from 1 to 999999999
lpt-print|-t 0|-t must be from 1 to 999999999
lpt-print|-x|unknown option -x
lpt-print|-%|unknown option -%
lpt-print|-p|option -p needs a value
serial-send|-p COM2|-p must be a decimal number from 0 to 1016
serial-send|-p 1017|-p must be from 0 to 1016
serial-send|-s 7|-s must divide 115200 (9600, 19200, 38400, 115200...)
serial-send|-s 0|-s must be from 2 to 115200
serial-send|-s 230400|-s must be from 2 to 115200
serial-send|-s 9600x|-s must be a decimal number from 2 to 115200
serial-send|-t 0|-t must be from 1 to 999999999
serial-send|-z hi|unknown option -z
serial-send|-$(printf '\033') hi|unknown option
rtc-read|now|no operands are taken
rtc-read|-x|unknown option -x
rtc-read|-w x|-w must be a decimal number from 0 to 999999999
cmos-dump|0 127|no operands are taken
cmos-dump|-v|unknown option -v
pc-beep|-f 18|-f must be from 19 to 795454
pc-beep|-f 0|-f must be from 19 to 795454
pc-beep|-f 795455|-f must be from 19 to 795454
pc-beep|-f 1193182|-f must be from 19 to 795454
pc-beep|-f 440Hz|-f must be a decimal number from 19 to 795454
pc-beep|-l 0|-l must be from 1 to 86400000
pc-beep|-r 0|-r must be from 1 to 999999999
pc-beep|-d -1|-d must be a decimal number from 0 to 86400000
pc-beep|now|no operands are taken
lpt-pins||the command must be set, clear or show
lpt-pins|set|set needs at least one PIN
lpt-pins|set 8|PIN must be from 0 to 7
lpt-pins|set x|PIN must be a decimal number from 0 to 7
lpt-pins|clear -1|PIN must be a decimal number from 0 to 7
lpt-pins|show 1|show takes no PIN
lpt-pins|toggle 1|the command must be set, clear or show
lpt-pins|-p 1022 show|-p must be from 0 to 1021
CASES
    for name in $every_example; do
        fresh
        example "$name" -h </dev/null
        check "$name -h: the usage on standard output, status 0, no port touched" \
            '[ $status = 0 ] && grep -q "^usage: $name " "$FAKE/out" && [ ! -s "$FAKE/err" ] && [ ! -s "$FAKE/log" ]'
    done

    # lpt-print: select (a reset only if asked: it clears what the printer
    # still holds of the last job), then per byte wait, data, strobe pulse.
    while IFS='|' read -r args calls; do
        fresh
        echo 216 >"$FAKE/read-889" # not busy, selected, no error, paper in
        printf AB >"$FAKE/in" && example lpt-print $args <"$FAKE/in"
        check "lpt-print $args: probe, ${args:+reset, }select, then per byte wait, data, strobe" \
            '[ $status = 0 ] && [ "$(calls)" = "$calls" ]'
    done <<'CASES'
|890 12;888 170;888;889;888 65;890 13;890 12;889;888 66;890 13;890 12;889;
-r|890 12;888 170;888;890 8;890 12;889;888 65;890 13;890 12;889;888 66;890 13;890 12;889;
CASES
    # An input that fails to read, however late: nothing printed, status 1.
    while IFS='|' read -r name input message; do
        fresh
        echo 216 >"$FAKE/read-889" && echo 96 >"$FAKE/read-765"
        case $input in
        "<&-") $shell "$examples/$name" <&- >"$FAKE/out" 2>"$FAKE/err"; status=$? ;;
        *) example "$name" "$FAKE/log" "$input" </dev/null ;;
        esac
        check "$name: an input that fails to read ($input) ends 1, named, nothing sent" \
            '[ $status = 1 ] && grep -q "^$name: $message$" "$FAKE/err" && [ ! -s "$FAKE/log" ]'
    done <<'CASES'
lpt-print|/proc/self/mem|cannot read the input
lpt-print|<&-|cannot read standard input
serial-send|<&-|cannot read standard input
CASES
    fresh
    echo 216 >"$FAKE/read-889"
    printf 1 >"$FAKE/one" && printf 3 >"$FAKE/three"
    printf 2 >"$FAKE/two" && example lpt-print -p 0888 "$FAKE/one" - "$FAKE/three" <"$FAKE/two"
    check "lpt-print: files and - in order, like cat; a base with a leading zero is decimal" \
        '[ $status = 0 ] && [ "$(grep "^888 " "$FAKE/log" | tr "\n" " ")" = "888 170 888 49 888 50 888 51 " ]'
    for operand in "$FAKE/none" "$FAKE"; do
        fresh
        example lpt-print "$FAKE/log" "$operand" </dev/null
        check "lpt-print: an unreadable operand ($operand) is named before any port call" \
            '[ $status = 1 ] && [ "$(cat "$FAKE/err")" = "lpt-print: cannot read $operand" ] && [ ! -s "$FAKE/log" ]'
    done
    # The printer's state after the probe: each stops the job before the
    # first byte reaches the data lines.
    while read -r register limit message; do
        fresh
        echo "$register" >"$FAKE/read-889"
        printf AB >"$FAKE/in" && example lpt-print -t "$limit" <"$FAKE/in"
        check "lpt-print, status register $register: $message" \
            '[ $status = 1 ] && [ "$(cat "$FAKE/err")" = "lpt-print: $message" ] &&
             [ "$(grep -c "^888 [0-9]" "$FAKE/log")" = 1 ]'
    done <<'CASES'
88 1 printer busy for 1 seconds (status register 889 reads 88)
72 1 printer offline for 1 seconds (status register 889 reads 72)
104 1 printer out of paper for 1 seconds (status register 889 reads 104)
80 1 printer in error for 1 seconds (status register 889 reads 80)
248 10 printer is out of paper
208 10 printer reports an error
200 10 printer is offline
CASES
    # A printer that stays busy is polled with pauses, and given up on once
    # -t has passed, not before (an upper bound would fail under load).
    fresh
    echo 88 >"$FAKE/read-889"
    read -r start _ </proc/uptime
    printf A >"$FAKE/in" && example lpt-print -t 1 <"$FAKE/in"
    read -r end _ </proc/uptime
    polls=$(grep -c "^889$" "$FAKE/log")
    check "lpt-print -t 1: gives up after 1 to 3 seconds ($start to $end), polling with pauses ($polls reads)" \
        '[ $status = 1 ] && awk -v s="$start" -v e="$end" "BEGIN { exit !(e - s >= 1 && e - s < 3) }" &&
         [ "$polls" -ge 2 ] && [ "$polls" -le 100 ]'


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


    # rtc-read: register B, seconds, minutes, hours, day, month, year.
    while IFS='|' read -r mode cells want; do
        fresh
        echo "$mode" >"$FAKE/cmos-11"
        set -- $cells
        for n in 0 2 4 7 8 9 50; do [ $# = 0 ] || { echo "$1" >"$FAKE/cmos-$n"; shift; }; done
        example rtc-read
        check "rtc-read, register B $mode, cells $cells: $want" \
            '[ "$(cat "$FAKE/out" "$FAKE/err")" = "$want" ]'
    done <<'CASES'
2|89 5 35 19 18 38|2026-12-13T23:05:59
6|59 5 23 13 12 26|2026-12-13T23:05:59
0|89 5 145 19 18 38|2026-12-13T23:05:59
0|89 5 146 19 18 38|2026-12-13T12:05:59
0|89 5 18 19 18 38|2026-12-13T00:05:59
4|0 0 129 1 1 0|2000-01-01T13:00:00
2|89 5 35 19 18 153 25|1999-12-13T23:05:59
2|89 5 35 19 18 38 33|2126-12-13T23:05:59
2|89 5 35 19 18 38 170|2026-12-13T23:05:59
6|59 5 23 13 12 26 21|2126-12-13T23:05:59
6|59 5 23 13 12 26 170|2026-12-13T23:05:59
2|90 5 35 19 18 38|rtc-read: the clock at 112/113 gives no valid time
6|60 5 23 13 12 26|rtc-read: the clock at 112/113 gives no valid time
2|89 5 36 19 18 38|rtc-read: the clock at 112/113 gives no valid time
2|89 5 35 0 18 38|rtc-read: the clock at 112/113 gives no valid time
2|89 5 35 19 19 38|rtc-read: the clock at 112/113 gives no valid time
CASES
    # The clock ticks from 23:05:59 to 23:06:00 between the seconds and the
    # minutes of the first reading, which says 23:06:59, a minute ahead.
    fresh
    echo 2 >"$FAKE/cmos-11"
    printf '89\n0\n' >"$FAKE/cmos-0"
    for cell in 2:6 4:35 7:19 8:18 9:38; do echo "${cell#*:}" >"$FAKE/cmos-${cell%:*}"; done
    example rtc-read
    check "rtc-read: a reading that straddles an update is read again" \
        '[ "$(cat "$FAKE/out" "$FAKE/err")" = 2026-12-13T23:06:00 ]'

    # A clock that changes at every reading, as on a machine too loaded to
    # read it within a second: given up after five readings.
    fresh
    echo 2 >"$FAKE/cmos-11"
    seq 0 20 >"$FAKE/cmos-0"
    example rtc-read
    check "rtc-read: a clock that never reads the same twice is given up after 5 readings" \
        '[ $status = 1 ] && [ "$(cat "$FAKE/err")" = "rtc-read: the clock at 112/113 changed in each of 5 readings" ] &&
         [ "$(grep -c "^112 0$" "$FAKE/log")" = 5 ]'

    # Output that cannot be written (a full disk) fails the job.
    for name in cmos-dump rtc-read "lpt-pins show"; do
        fresh
        echo 2 >"$FAKE/cmos-11" && echo 1 >"$FAKE/cmos-8" && echo 1 >"$FAKE/cmos-7" && echo 200 >"$FAKE/read-889"
        $shell "$examples/${name%% *}" ${name#"${name%% *}"} >/dev/full 2>"$FAKE/err"
        status=$?
        check "$name >/dev/full: status 1 and says so" \
            '[ $status = 1 ] && grep -qx "${name%% *}: cannot write the output" "$FAKE/err"'
    done

    # A port left in reverse mode (control bit 5) reads the lines, not what
    # was written: lpt-print puts it in forward mode before its probe.
    fresh
    echo 44 >"$FAKE/port-890" && echo 216 >"$FAKE/read-889"
    printf A >"$FAKE/in" && example lpt-print <"$FAKE/in"
    check "lpt-print: a port left in reverse mode is put forward, then found and printed on" \
        '[ $status = 0 ] && [ "$(head -n 3 "$FAKE/log" | tr "\n" ";")" = "890 12;888 170;888;" ] && grep -qx "888 65" "$FAKE/log"'

    fresh
    echo 171 >"$FAKE/cmos-72"
    example cmos-dump
    check "cmos-dump: a header and 8 rows of 16 cells" '[ "$(wc -l <"$FAKE/out")" = 9 ] && [ "$(sed -n 2p "$FAKE/out" | wc -w)" = 17 ]'
    check "cmos-dump: cell 72 in row 40, column 8" '[ "$(awk "/^40:/ { print \$10 }" "$FAKE/out")" = ab ]'
    check "cmos-dump: cell 12 is never read" '! grep -qx "112 12" "$FAKE/log"'

    # pc-beep: port 97 read once, the timer's channel 2 loaded, then gate and
    # speaker on and off per tone, the other bits of port 97 kept.
    while IFS='|' read -r args calls; do
        fresh
        echo 48 >"$FAKE/read-97"
        eval "set -- $args"
        example pc-beep "$@"
        check "pc-beep $args: the timer and port 97" '[ $status = 0 ] && [ "$(calls)" = "$calls" ]'
    done <<'CASES'
|97;67 182;66 152;66 10;97 51;97 48;
-f 1000 -l 10 -r 2 -d 10|97;67 182;66 169;66 4;97 51;97 48;97 51;97 48;
-f 795454 -l 1|97;67 182;66 2;66 0;97 51;97 48;
-f 19 -l 1|97;67 182;66 79;66 245;97 51;97 48;
CASES
    # A long tone ended by SIGTERM, or SIGINT as Ctrl-C sends it: silent at
    # once, not after the tone. (A background job of a script starts with
    # SIGINT ignored, which no trap can undo: env gives it back its default.)
    for case in TERM:143 INT:130; do
        fresh
        echo 51 >"$FAKE/read-97"
        env --default-signal=INT $shell "$examples/pc-beep" -l 20000 >"$FAKE/out" 2>"$FAKE/err" &
        pid=$!
        await grep -q "^97 51$" "$FAKE/log"
        started=$(date +%s)
        kill -"${case%:*}" $pid
        wait $pid
        status=$?
        check "pc-beep ended by SIG${case%:*}: status ${case#*:} within 3 seconds, speaker off, other bits kept" \
            '[ $status = ${case#*:} ] && [ $(($(date +%s) - started)) -le 3 ] && [ "$(tail -n 1 "$FAKE/log")" = "97 48" ]'
    done

    # Jobs ended midway, by a signal to the script or to its whole process
    # group (a closed terminal): status 128 + N, no port written once it has
    # ended, the device left idle. Each runs in a session of its own, with
    # INT and QUIT at their defaults (a background job of a script starts
    # with them ignored, which no trap can undo).
    while IFS='|' read -r name args signal number target started idle; do
        fresh
        head -c 3000 /dev/zero | tr '\0' x >"$FAKE/long"
        echo 216 >"$FAKE/read-889" && echo 96 >"$FAKE/read-765" && echo 3 >"$FAKE/read-763" && echo 51 >"$FAKE/read-97"
        setsid env --default-signal=INT,QUIT $shell "$examples/$name" $args <"$FAKE/long" >"$FAKE/out" 2>"$FAKE/err" &
        pid=$!
        await grep -q "^$started$" "$FAKE/log"
        sleep 0.2
        if [ "$target" = group ]; then /bin/kill -s "$signal" -- -$pid; else kill -s "$signal" $pid; fi
        wait $pid
        status=$?
        ended=$(wc -l <"$FAKE/log")
        sleep 1.5
        want=$((number + 128))
        check "$name ended by SIG$signal to its $target: status $want, then no port written, the device idle" \
            '[ $status = $want ] && [ "$(wc -l <"$FAKE/log")" = $ended ] && [ "$(tail -n 1 "$FAKE/log")" = "$idle" ]'
    done <<'CASES'
lpt-print||TERM|15|process|888 120|890 12
lpt-print||HUP|1|group|888 120|890 12
lpt-print||QUIT|3|process|888 120|890 12
serial-send||TERM|15|process|760 120|767 0
serial-send||HUP|1|group|760 120|767 0
serial-send||INT|2|process|760 120|767 0
pc-beep|-l 20000|HUP|1|group|97 51|97 48
pc-beep|-l 20000|QUIT|3|process|97 51|97 48
CASES

    # lpt-pins: the data register read, written back with only the named
    # bits changed, read back; show reads the data and status registers.
    while IFS='|' read -r args calls; do
        fresh
        echo 90 >"$FAKE/port-888"
        eval "set -- $args"
        example lpt-pins "$@"
        check "lpt-pins $args: one write, only those bits" '[ $status = 0 ] && [ "$(calls)" = "$calls" ]'
    done <<'CASES'
set 0 7|888;888 219;888;
clear 1 4|888;888 72;888;
set 3|888;888 90;888;
-p 632 set 0|632;632 1;632;
CASES
    fresh
    echo 201 >"$FAKE/port-888"
    echo 160 >"$FAKE/read-889" # not busy, paper out, the rest low
    example lpt-pins show
    check "lpt-pins show: the data lines and the status inputs as on the wire" \
        '[ $status = 0 ] && [ "$(calls)" = "888;889;890;" ] && [ "$(tr "\n" ";" <"$FAKE/out")" = "D0 (pin 2) high;D1 (pin 3) low;D2 (pin 4) low;D3 (pin 5) high;D4 (pin 6) low;D5 (pin 7) low;D6 (pin 8) high;D7 (pin 9) high;busy (pin 11) low;ack (pin 10) low;paper-out (pin 12) high;select (pin 13) low;error (pin 15) low;" ]'

    # No device: named before anything is sent; only the probe touched it.
    while IFS='|' read -r name calls message; do
        fresh
        : >"$FAKE/absent"
        set -- $name
        example "$@" </dev/null
        name=$1
        check "$name without its device: $message" \
            '[ $status = 1 ] && [ "$(cat "$FAKE/err")" = "$name: $message" ] && [ "$(calls)" = "$calls" ]'
    done <<'CASES'
lpt-print|890 12;888 170;888;|no parallel port at 888
serial-send|767;767 90;767;|no UART at 760
lpt-pins show|888;889;890;|no parallel port at 888 (every register reads 255)
lpt-pins clear 3|888;888 247;888;|no parallel port at 888 (data register reads 255, not 247)
rtc-read|112 0;113;112 2;113;112 4;113;112 7;113;112 8;113;112 9;113;112 0;113;112 2;113;112 4;113;112 7;113;112 8;113;112 9;113;112 11;113;112 50;113;|the clock at 112/113 gives no valid time
CASES

    # Refused: every example stops at its first call, names the port, ends
    # with 1; with the tool's own reason where it gave one (a member's port
    # list), else a hint. Each example's first port, and the operands it
    # needs to reach it, are below; one missing here fails.
    for name in $every_example; do
        case $name in
        lpt-print) first=890 args= ;; serial-send) first=767 args= ;; rtc-read | cmos-dump) first=112 args= ;;
        pc-beep) first=97 args= ;; lpt-pins) first=888 args=show ;; *) first= args= ;;
        esac
        for reason in "" "ioport: port PORT is not in /etc/ioport/ports"; do
            fresh
            printf '%s' "${reason:+$reason
}" >"$FAKE/refuse"
            example "$name" $args </dev/null
            want=$(echo "${reason:-ioport-why PORT tells why}" | sed "s/PORT/$first/")
            check "$name: stops at its first refused call${reason:+, with the tool's reason}" \
                '[ -n "$first" ] && [ $status = 1 ] && [ "$(wc -l <"$FAKE/log")" = 1 ] &&
                 [ "$(cat "$FAKE/err")" = "$name: port $first: access refused ($want)" ]'
        done
    done
done
finish
