#!/bin/sh
# SPDX-License-Identifier: ISC
# Builds every package a second time, without its tests (which must leave
# nothing in it), and compares it with the first build, byte for byte.
# Usage: check-reproducible.sh SOURCE-DIR FIRST-BUILD-DIR
top=$1 first=$2
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/../lib/tap.sh"
DEB_BUILD_OPTIONS=nocheck sh "$(dirname "$0")/build-packages.sh" "$top" "$scratch/second" >/dev/null
status=$?
[ $status = 77 ] && exit 77
check "the second build ran (status $status)" '[ $status = 0 ]'
for package in "$first"/*.deb "$first"/*.rpm "$first"/*.dsc "$first"/*.tar.xz; do
    name=$(basename "$package")
    check "$name is the same in both builds" 'cmp -s "$package" "$scratch/second/$name"'
done
finish
