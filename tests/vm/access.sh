# SPDX-License-Identifier: ISC
# The tool on a real kernel and emulated PC hardware, as root and as an
# unprivileged user: the probe, the parallel port's data register (checked
# by /dev/port and, with boot-vm --check-writes, by QEMU's record of every
# write), CMOS memory, and access refused. Runs inside the VM (busybox sh),
# with the other topics of tests/vm/ (see CMakeLists.txt there).
# Run it alone: tests/vm/boot-vm debian13-amd64 build/x86_64 tests/vm/access.sh
. /guest-lib.sh
echo "kernel $(uname -r) $(uname -m), executable $(od -An -tx1 -j4 -N1 /bin/ioport | tr -d ' ' | sed 's/01/i386/;s/02/x86_64/')"

# The probe.
run ioport;         expect "probe as root is granted" 0
run as_user ioport; expect "probe as user is refused" 1
# Every refusal the kernel may give reads as 1, and only success as 0
# (EPERM 1, ENOSYS 38, EINVAL 22, EIO 5; 0 granted), ioperm answered by a
# seccomp filter; an exec with no argument vector at all is a probe too.
for answer in 1:1 38:1 22:1 5:1 0:0; do
    run ioperm_answers "${answer%:*}" ioport; expect "probe, ioperm answered ${answer%:*}: status ${answer#*:}" "${answer#*:}"
done
run no_argv /bin/ioport; expect "an exec with no argument vector is a probe" 0

# Write, then read back, the parallel port's data register.
for byte in 0 90 255; do
    run ioport 888 "$byte"; expect "write $byte to port 888" 0
    run ioport 888;         expect "read back $byte from port 888" "$byte"
done
run ioport 888 12 "a third argument"; expect "a third argument is ignored" 0
run ioport 888;                       expect "the write with three arguments took" 12
run ioport 0888 0013;                 expect "leading zeros are allowed" 0
run ioport 888;                       expect "the write with leading zeros took" 13

# From outside, with boot-vm --check-writes: a valid write is exactly one
# write of that byte to that port; a read, a probe and every rejected
# argument write nothing.
traced 888:77 "ioport 888 77" ioport 888 77; expect "traced: write 77 to port 888" 0
traced none "ioport 888" ioport 888;         expect "traced: read port 888" 77
traced none "ioport" ioport;                 expect "traced: probe" 0
traced none "ioport 1024 1" ioport 1024 1;   expect "traced: port 1024" 2 "$LargePort"
traced none "ioport 0x378 1" ioport 0x378 1; expect "traced: port 0x378" 2 "$InvalidPort"
traced none "ioport 888 256" ioport 888 256; expect "traced: byte 256" 2 "$LargeByte"
traced none "ioport 888 x" ioport 888 x;     expect "traced: byte x" 2 "$InvalidByte"
traced none "ioport 888 99 as user" as_user ioport 888 99; expect_report "traced: write as user" 216

# The kernel's own /dev/port, both ways.
run ioport 888 165
[ "$(port_via_dev 888)" = 165 ] && ok "/dev/port reads what the tool wrote" ||
    fail "/dev/port reads $(port_via_dev 888) after the tool wrote 165"
write_via_dev 888 60
run ioport 888; expect "the tool reads what /dev/port wrote" 60
for port in 888 889 890; do
    run ioport "$port"
    expect "port $port agrees with /dev/port" "$(port_via_dev "$port")"
done

# CMOS memory: a general-purpose cell (not the clock) through index port 112
# and data port 113. Index values stay below 128: bit 7 would mask NMIs.
cell=72
for byte in 0 171 255; do
    run ioport 112 "$cell"; expect "select CMOS cell $cell" 0
    run ioport 113 "$byte"; expect "write $byte to CMOS cell $cell" 0
    run ioport 112 "$cell"
    run ioport 113;         expect "read back $byte from CMOS cell $cell" "$byte"
done

# Refused access as the user: run-time error 216, nothing written.
run ioport 888 33
run as_user ioport 888 99; expect_report "refused write as user" 216
run as_user ioport 888;    expect_report "refused read as user" 216
run as_user ioport 888 256; expect "a bad byte value as user is still rejected" 2 "$LargeByte"
run ioport 888;            expect "the refused write left port 888 alone" 33

summary
