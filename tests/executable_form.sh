#!/bin/sh
# SPDX-License-Identifier: ISC
# An executable of the tool is static, has no dynamic section and holds no C
# library: usage: executable_form.sh EXECUTABLE ELF32|ELF64
exe=$1 class=$2
# readelf's words are read: the same in every locale (LANGUAGE, which
# gettext heeds before LC_ALL, emptied).
export LC_ALL=C.UTF-8 LANGUAGE=
. "$(dirname "$0")/lib/tap.sh"
check "exists" '[ -x "$exe" ]'
check "is $class" 'readelf -h "$exe" | grep -q "Class: *$class"'
check "is a plain executable" 'readelf -h "$exe" | grep -q "Type: *EXEC"'
check "has no program interpreter" '! readelf -l "$exe" | grep -q INTERP'
check "has no dynamic section" 'readelf -d "$exe" | grep -q "no dynamic section"'
check "holds no C library" '! nm "$exe" | grep -Eq "__libc_start_main|_IO_|malloc|printf|GLIBC"'
check "carries a build ID" 'readelf -n "$exe" | grep -q "Build ID: [0-9a-f]"'
check "starts at _start" '[ "$(nm "$exe" | awk "\$3 == \"_start\" {print \$1}" | sed "s/^0*//")" = "$(readelf -h "$exe" | awk "/Entry point/ {print \$4}" | sed "s/^0x//")" ]'
finish
