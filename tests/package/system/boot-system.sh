#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Boots a real Debian 12 system (made once with mmdebstrap, booted as an
# initramfs with systemd as init) holding this build's Debian packages, a
# newer version of them, and the releases 1.3.0 and 1.4.0 built from
# history, runs one THEME there as root (THEME.sh beside this file, or
# NAME.sh for NAME-ANSWER; each a CTest test of its own, so that they run
# side by side and a failure names its theme), and checks its results and,
# afterwards, what reached the printer and QEMU's record of the port
# writes. A theme's header lines say what is theme's own out here:
#   # kernel command line: TEXT        TEXT added to the kernel's
#   # built from source with: OPTIONS  trees of both widths configured with
#                                      them, to install from; no package
#   # QEMU's record: N writes of BYTE to port PORT
#                                      exactly N such writes (one line each)
#   # the printer receives: TEXT       that line (in order; by default the
#                                      printer receives nothing)
# IOPORT_CASES selects the guest's cases by name, as tap.sh says, and the
# checks out here beside them.
# With a GUEST-SCRIPT (scripts/bench's, a path) in THEME's place, runs that
# instead and prints what it printed.
# Usage: boot-system.sh BUILD-DIR PACKAGE-DIR THEME|GUEST-SCRIPT
# (PACKAGE-DIR holds what scripts/package made: the source package, the
# amd64 packages and the i386 ones are used.)
set -euo pipefail
cases=${IOPORT_CASES-}
unset IOPORT_CASES
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
build=$(cd "$1" && pwd)
theme=$3 guest=$here/$3.sh
case $theme in */*) guest=$theme theme= ;; esac
# NAME-ANSWER shares NAME.sh only where NAME.sh takes answers (piuparts):
# a name that is no theme fails, never runs its prefix's.
[ -f "$guest" ] || ! grep -q "^${theme%-*}-[a-z]*) answer=" "$here/${theme%-*}.sh" 2>/dev/null || guest=$here/${theme%-*}.sh
[ -f "$guest" ] || { echo "no such theme: $theme" >&2; exit 2; }
append=$(sed -n 's/^# kernel command line: //p' "$guest")
# A theme that installs from source says how the trees are configured.
configure=$(sed -n 's/^# built from source with: //p' "$guest")
if [ -z "$configure" ] && [ ! -d "$2" ]; then
    echo "# skipped: no packages (package.build skipped or failed)"
    exit 77
fi
packages=$2
. "$top/scripts/lib/common.sh"
. "$top/scripts/lib/vm.sh"
. "$top/scripts/lib/system-image.sh"
. "$top/scripts/lib/package.sh"
fetch_vm_assets
fetch_debian_system
# 1.3.0 and 1.4.0 are built from this clone's history (in a chroot named
# after debian/control); a clone without them skips the upgrades from them.
(cd "$top" && fetch_old_packages) || echo "# no 1.3.0 or 1.4.0: their upgrade cases will be skipped"
cache=$(vm_cache_dir)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ioport-system.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# This version, with its source package and the i386 executable's package;
# the same repacked as a newer one for the upgrade; 1.3.0 and 1.4.0.
extra=$scratch/extra
mkdir -p "$extra/test/new" "$extra/test/old" "$extra/etc/systemd/system/multi-user.target.wants"
for file in "$packages"/ioport-byte*_amd64.deb "$packages"/ioport-byte_*.dsc "$packages"/ioport-byte_*.tar.xz \
    "$packages"/ioport-byte_*_i386.deb "$packages"/ioport-byte-builtin_*_i386.deb; do
    [ ! -e "$file" ] || cp "$file" "$extra/test/" # scripts/bench's guest needs the amd64 packages alone
done
for deb in "$packages"/ioport-byte_*_amd64.deb "$packages"/ioport-byte-builtin_*_amd64.deb; do
    [ -e "$deb" ] || continue
    name=$(dpkg-deb -f "$deb" Package)
    rm -rf "$scratch/newer" && dpkg-deb -R "$deb" "$scratch/newer" &&
        sed -i 's/^Version: .*/Version: 99.0.0/' "$scratch/newer/DEBIAN/control" &&
        dpkg-deb --root-owner-group -b "$scratch/newer" "$extra/test/new/${name}_99.0.0_amd64.deb" >/dev/null
done
for release in $PACKAGE_OLD_RELEASES; do
    old=$cache/ioport-byte_${release%%=*}_amd64.deb
    [ ! -f "$old" ] || cp "$old" "$extra/test/old/"
done
cp -r "$top/debian" "$extra/test/" && cp "$top/docs/recipes.md" "$top/tests/lib/recipes.sh" "$extra/test/"
# piuparts's base tree (60 MB of the guest's room for files), for the
# themes that use it alone.
! grep -q /test/piuparts-base.tar.gz "$guest" || cp "$cache/$PIUPARTS_BASE" "$extra/test/piuparts-base.tar.gz"
cp "$guest" "$extra/test/run.sh" && cp "$here/guest-lib.sh" "$extra/test/" && echo "$theme" >"$extra/test/theme"
printf '%s\n' "$cases" >"$extra/test/cases"
for program in $(cat "$build/tests/guest-programs"); do cp "$build/tests/$program" "$extra/test/"; done
cp "$build/tests/bash/portgrant" "$top/tests/lib/tap.sh" "$top/tests/lib/expect.sh" "$here/../attacks.sh" "$extra/test/"
cp "$top/tests/lib/examples.sh" "$extra/test/" && cp "$top/examples/table" "$extra/test/examples-table"
# What the recipes' playbook copies: this tree's program (prefix /usr/local)
# and the source's port list.
mkdir "$extra/test/lab" && cp "$build/ioport" "$top/etc/ioport/ports" "$extra/test/lab/"
# Trees of both widths configured from this source as the README does, and
# the source files they name, under /test/host at the paths they have here
# (the guest copies them into place once up: systemd empties /tmp at boot,
# and a clone may be there); /test/source-trees lists them, x86_64 first.
if [ -n "$configure" ]; then
    mkdir "$extra/test/host"
    for width in x86_64 i386; do
        tree=$build/tests/source-install/$theme/$width # one a theme: themes run side by side
        # shellcheck disable=SC2086 # the theme's options, one word each
        (cd "$top" && cmake --preset $width -B "$tree" $configure && cmake --build "$tree" --parallel "$(nproc)") \
            >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }
        (cd / && tar -c --exclude=CMakeFiles "${tree#/}") | tar -x -C "$extra/test/host"
        echo "$tree" >>"$extra/test/source-trees"
    done
    (cd / && tar -c "${top#/}"/{LICENSE,cmake/install-access.cmake,packaging/access.sh,etc/ioport/ports,examples}) |
        tar -x -C "$extra/test/host"
fi
# The test runs once the system is up, writes to the second serial port and
# powers off. No udev in a minimal system: the consoles' gettys would wait
# 90 seconds for their devices, so they are masked.
cat >"$extra/etc/systemd/system/ioport-test.service" <<'UNIT'
[Unit]
Description=The package test
After=multi-user.target
[Service]
Type=oneshot
ExecStart=/bin/sh -c '/bin/sh /test/run.sh >/dev/ttyS1 2>&1; echo "@@@ test ends: $?" >/dev/ttyS1; systemctl poweroff --force --force'
UNIT
ln -s ../ioport-test.service "$extra/etc/systemd/system/multi-user.target.wants/ioport-test.service"
ln -s /dev/null "$extra/etc/systemd/system/serial-getty@ttyS0.service"
ln -s /dev/null "$extra/etc/systemd/system/getty@tty1.service"
vm_pack "$extra" "$scratch/extra.cpio.gz"
cat "$cache/$DEBIAN_SYSTEM" "$scratch/extra.cpio.gz" >"$scratch/initrd.gz"

# A guest that runs out of time says how far it got. The system is
# unpacked into memory (700 MB), where under half the memory is room for
# files: 2 GB left 14 MB free, 3 GB leaves the themes' work (the recipes'
# containers each copy a Debian tree there) some 600 MB.
if ! vm_qemu 900 debian12-amd64 "$scratch/initrd.gz" "rdinit=/lib/systemd/systemd${append:+ $append}" "$scratch/console" \
    -machine pc -m 3G -trace enable=memory_region_ops_write -D "$scratch/trace" \
    -serial "file:$scratch/results" -parallel "file:$scratch/printer"; then
    last=$(tr -d '\r' <"$scratch/results" 2>/dev/null | grep -E '^(not )?ok - ' | tail -n 1)
    echo "the guest's last result, $(grep -cE '^(not )?ok - ' "$scratch/results" 2>/dev/null) in: ${last:-none}" >&2
    exit 1
fi

tr -d '\r' <"$scratch/results" >"$scratch/output"
if [ -z "$theme" ]; then cat "$scratch/output"; exit 0; fi
sed 's/^/# guest: /' "$scratch/output"
. "$top/tests/lib/tap.sh"
read -r plans planned passed failed < <(tap_tally "$scratch/output")
check "the guest ran to its end, every one of its $planned planned cases ok" \
    '[ "$plans" = 1 ] && [ "$passed" = "$planned" ] && [ "$failed" = 0 ] && grep -qx "@@@ test ends: 0" "$scratch/output"'
# What the theme says QEMU's record and the printer hold (the record
# writes ports and bytes in hexadecimal).
IOPORT_CASES=$cases
while read -r want byte port; do
    writes=$(awk -v port="$(printf '0x%x' "$port")" -v byte="$(printf '0x%x' "$byte")" \
        '$1 == "memory_region_ops_write" && $7 == port && $9 == byte' "$scratch/trace" | wc -l)
    check "QEMU saw $want writes of $byte to port $port ($writes)" '[ "$writes" = "$want" ]'
done < <(sed -n "s/^# QEMU's record: \([0-9]*\) writes\{0,1\} of \([0-9]*\) to port \([0-9]*\)$/\1 \2 \3/p" "$guest")
sed -n 's/^# the printer receives: //p' "$guest" >"$scratch/printed"
what="nothing" && [ ! -s "$scratch/printed" ] || what="the theme's line, and nothing else"
check "the printer received $what" 'cmp "$scratch/printed" "$scratch/printer"'
[ $tap_failed = 0 ] || tail -30 "$scratch/console" | sed 's/^/# /'
finish
