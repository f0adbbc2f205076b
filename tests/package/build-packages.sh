#!/bin/sh
# SPDX-License-Identifier: ISC
# Makes the four packages of this source tree with scripts/package, signed
# by the tests, into OUT-DIR (emptied first); status 77 (skipped) where the
# Debian builds cannot run: they need root for their chroot.
# Usage: build-packages.sh SOURCE-DIR OUT-DIR
top=$1 out=$2
if [ "$(id -u)" != 0 ]; then
    echo "# skipped: the Debian packages build in a chroot, which needs root"
    exit 77
fi
rm -rf "$out" && mkdir -p "$out" || exit 1
export IOPORT_PACKAGE_DIR="$out" DEBFULLNAME="ioport tests" DEBEMAIL=tests@ioport-byte.invalid
for package in "deb amd64" "deb i386" "rpm x86_64" "rpm i686"; do
    # shellcheck disable=SC2086 # kind and architecture
    "$top/scripts/package" $package >/dev/null || exit 1
done
ls "$out"
