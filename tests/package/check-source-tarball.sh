#!/bin/sh
# SPDX-License-Identifier: ISC
# dpkg-source -b, as dpkg-buildpackage runs it in a working tree, leaves
# build output and version control out of the native tarball: a copy of the
# tracked files with a build/ directory and a .git beside them.
# Usage: check-source-tarball.sh SOURCE-DIR
top=$(cd "$1" && pwd)
. "$(dirname "$0")/../lib/tap.sh"
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/ioport-byte
mkdir -p "$tree/build/x86_64" "$tree/.git" &&
    (cd "$top" && git ls-files -z | xargs -0 cp --parents -t "$tree") &&
    echo output >"$tree/build/x86_64/ioport" && echo ref >"$tree/.git/HEAD" || exit 1
(cd "$scratch" && dpkg-source -b ioport-byte) >"$scratch/log" 2>&1
check "dpkg-source -b makes the native tarball" \
    'ls "$scratch"/ioport-byte_*.tar.xz >/dev/null 2>&1 || { sed "s/^/# /" "$scratch/log"; false; }'
check "without build/ or .git in it, with the sources" \
    'tar -tJf "$scratch"/ioport-byte_*.tar.xz >"$scratch/list" && ! grep -qE "^ioport-byte/(build|\.git)(/|$)" "$scratch/list" &&
     grep -qx "ioport-byte/src/main.cpp" "$scratch/list"'
finish
