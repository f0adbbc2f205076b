#!/bin/sh
# SPDX-License-Identifier: ISC
# Builds the tool and the fault fixture for one width with the compiler and
# flags a packager would give (CXX, CXXFLAGS and LDFLAGS in the environment),
# then runs the host suites against them: whatever the flags, the tool must
# behave as ours does, report every frame, and the i386 build still run on
# an 80486 (the emulator stops at any newer instruction).
# Usage: check-build.sh SOURCE-DIR TREE x86_64|i386 BUILD-TYPE QEMU TEST-PROGRAM...
source=$1 tree=$2 width=$3 type=$4 qemu=$5
shift 5
rm -rf "$tree" && mkdir -p "$tree" || exit 1
toolchain=
[ "$width" = i386 ] && toolchain=--toolchain=$source/cmake/i386.cmake
cmake -S "$source" -B "$tree" $toolchain -DCMAKE_BUILD_TYPE="$type" >"$tree.log" 2>&1 &&
    cmake --build "$tree" --target ioport fault_fixture >>"$tree.log" 2>&1 ||
    { cat "$tree.log"; echo "not ok - the $width build with CXX=${CXX:-default} CXXFLAGS='$CXXFLAGS'"; exit 1; }
if [ "$width" = i386 ]; then
    emulator="$qemu -cpu 486" class=ELF32
else
    emulator= class=ELF64
fi
printf 'IOPORT_EXECUTABLE=%s\nIOPORT_FIXTURE=%s\nIOPORT_EMULATOR=%s\n' \
    "$tree/ioport" "$tree/tests/fault_fixture" "$emulator" >"$tree.env"
fail=0
sh "$(dirname "$0")/../executable_form.sh" "$tree/ioport" $class || fail=1
for program in "$@"; do
    IOPORT_BUILD_CONFIG=$tree.env "$program" --gtest_brief=1 || fail=1
done
exit $fail
