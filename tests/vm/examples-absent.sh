# SPDX-License-Identifier: ISC
# The examples on a machine without their devices (no parallel port, no
# second serial port): each names what is missing before it sends anything,
# and writes nothing but its probe (boot-vm --no-devices --check-writes);
# lpt-print puts the port in forward mode first.
. /guest-lib.sh
echo text >/tmp/text
traced 890:12+888:170 "lpt-print without a port" /examples/lpt-print </tmp/text
expect "lpt-print: no parallel port" 1 "lpt-print: no parallel port at 888"
traced 767:90 "serial-send without a UART" /examples/serial-send hi
expect "serial-send: no UART" 1 "serial-send: no UART at 760"
traced none "ioport 888 without a port" ioport 888
expect "the tool reads what floats on the bus" 255
summary
