# SPDX-License-Identifier: ISC
# Bad arguments and options on a real kernel: status 2, one line, nothing
# written.
# Run it alone: tests/vm/boot-vm debian13-amd64 build/x86_64 tests/vm/arguments.sh
. /guest-lib.sh
run ioport 888 77
# argument|the line it gets, each row with its own answer.
while IFS='|' read -r args want; do
    eval "run ioport $args 5"
    eval "want=\$$want"
    expect "port number $args is rejected" 2 "$want"
done <<'CASES'
''|InvalidPort
-1|InvalidPort
+888|InvalidPort
0x378|InvalidPort
' 888'|InvalidPort
1024|LargePort
2048|LargePort
4294968184|LargePort
99999999999999999999|LargePort
-h|Usage
--help|Usage
CASES
while IFS='|' read -r args want; do
    eval "run ioport 888 $args"
    eval "want=\$$want"
    expect "byte value $args is rejected" 2 "$want"
done <<'CASES'
''|InvalidByte
-1|InvalidByte
0x10|InvalidByte
256|LargeByte
300|LargeByte
99999999999999999999|LargeByte
CASES
run ioport 888; expect "no bad argument wrote to port 888" 77

summary
