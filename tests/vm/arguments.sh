# SPDX-License-Identifier: ISC
# Bad arguments on a real kernel: status 2, one line, nothing written.
# Run it alone: tests/vm/boot-vm debian13-amd64 build/x86_64 tests/vm/arguments.sh
. /guest-lib.sh
plan 13
run ioport 888 77
for args in "''" "-1" "+888" "0x378" "' 888'" "1024" "99999999999999999999"; do
    eval "run ioport $args 5"
    case $args in 1024 | 9*) want=$LargePort ;; *) want=$InvalidPort ;; esac
    expect "port number $args is rejected" 2 "$want"
done
for args in "''" "-1" "0x10" "256" "99999999999999999999"; do
    eval "run ioport 888 $args"
    case $args in 2* | 9*) want=$LargeByte ;; *) want=$InvalidByte ;; esac
    expect "byte value $args is rejected" 2 "$want"
done
run ioport 888; expect "no bad argument wrote to port 888" 77

summary
