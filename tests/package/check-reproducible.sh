#!/bin/sh
# SPDX-License-Identifier: ISC
# Builds every package twice, each time from a clean clone of the commit in
# a folder of its own, and compares them byte for byte.
# Usage: check-reproducible.sh SOURCE-DIR
source=$1
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/../lib/tap.sh"
for copy in first second; do
    git clone -q "$source" "$scratch/$copy" || exit 1
    for preset in i386 x86_64; do
        (cd "$scratch/$copy" && cmake --preset $preset -DIOPORT_HOST_TESTS=OFF >/dev/null &&
            cmake --build --preset $preset >/dev/null &&
            cd build/$preset && cpack -D IOPORT_MAINTAINER="ioport tests <tests@ioport-byte.invalid>" -B "$scratch/packages-$copy" >/dev/null) ||
            { fail "building the $copy copy ($preset)"; finish; exit; }
    done
done
count=0
for package in "$scratch"/packages-first/*.deb "$scratch"/packages-first/*.rpm; do
    name=$(basename "$package")
    count=$((count + 1))
    check "$name is the same in both builds" 'cmp -s "$package" "$scratch/packages-second/$name"'
done
check "four packages ($count)" '[ $count = 4 ]'
finish
