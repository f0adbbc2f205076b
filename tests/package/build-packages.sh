#!/bin/sh
# SPDX-License-Identifier: ISC
# Makes packages of this source tree with scripts/package into OUT-DIR: the
# one named (after removing what an earlier build left of it), or all four;
# status 77 (skipped) where sbuild cannot run: a user without subordinate
# IDs for its unshare mode (root gets them from scripts/package).
# Usage: build-packages.sh SOURCE-DIR OUT-DIR [deb amd64|deb i386|rpm x86_64|rpm i686]
top=$1 out=$2
shift 2
if [ "$(id -u)" != 0 ] && ! grep -q "^$(id -un):" /etc/subuid 2>/dev/null; then
    echo "# skipped: sbuild's unshare mode needs subordinate IDs for $(id -un) in /etc/subuid"
    exit 77
fi
mkdir -p "$out" || exit 1
export IOPORT_PACKAGE_DIR="$out"
build() {
    case "$1 $2" in
    "deb amd64") rm -f "$out"/*_amd64.* "$out"/*.dsc "$out"/*.tar.* ;;
    "deb i386") rm -f "$out"/*_i386.* ;;
    rpm*) rm -f "$out"/*."$2".rpm ;;
    esac
    "$top/scripts/package" "$1" "$2" || exit 1
}
if [ $# = 2 ]; then
    build "$1" "$2"
else
    build deb amd64 && build deb i386 && build rpm x86_64 && build rpm i686
fi
