#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The Debian source package, built twice by reprotest in a copy of sbuild's
# amd64 chroot, the second time with what differs between builders varied:
# locale, time zone, umask, build path, the order of files in a directory,
# environment, home and PATH (time, user and host name need more than a
# chroot gives; with one processor pinned, address layout and kernel name
# varied, two suite runs in five failed bash_builtin's random-moment
# SIGSEGV rounds, their cause not found); the packages and their tests must
# come out the same. Then every RPM
# built a second time, without its tests, the same byte for byte.
# Usage: check-reproducible.sh SOURCE-DIR FIRST-BUILD-DIR
top=$1 first=$2
. "$top/tests/lib/tap.sh"
. "$top/scripts/lib/common.sh"
. "$top/scripts/lib/vm.sh"
. "$top/scripts/lib/package.sh"
if [ "$(id -u)" != 0 ]; then
    echo "# skipped: reprotest's chroot needs root"
    exit 77
fi
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$top" || exit 1
version=$(package_version)

# The chroot gets /proc and terminals of its own (tests read one and want
# the other) in a mount namespace of the check's own: nothing outlives it.
# The builds run as root there, never with the right to change port access.
mkdir "$scratch/root" "$scratch/source" && tar -xf "$(vm_cache_dir)/$(package_chroot_name amd64)" -C "$scratch/root" &&
    dpkg-source -x "$first/ioport-byte_$version.dsc" "$scratch/source/ioport-byte-$version" >/dev/null || exit 1
(cd "$scratch" && unshare --mount --propagation private sh -c '
    mount -t proc proc root/proc && mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts root/dev/pts &&
        ln -sf pts/ptmx root/dev/ptmx &&
        exec setpriv --bounding-set=-sys_rawio --inh-caps=-sys_rawio reprotest --no-diffoscope --vary=-all,+locales,+timezone,+umask,+build_path,+fileordering \
            --vary=+environment,+home,+exec_path \
            source/ioport-byte-'"$version"' "../*.deb" -- chroot "$PWD/root"') >"$scratch/reprotest.log" 2>&1
status=$?
[ $status = 0 ] || { grep -E "^(not ok|.*\*\*\*Failed|Files .* differ|ERROR|E:)" "$scratch/reprotest.log" | head -20 | sed 's/^/# /'; }
check "reprotest: the Debian packages build and test the same under every variation (status $status)" \
    '[ $status = 0 ] && grep -q "^Reproduction successful" "$scratch/reprotest.log"'

for arch in x86_64 i686; do
    rpm=ioport-byte-$version-1.$arch.rpm
    DEB_BUILD_OPTIONS=nocheck IOPORT_PACKAGE_DIR=$scratch/second scripts/package rpm $arch >/dev/null 2>&1
    check "$rpm is the same in a second build" 'cmp -s "$first/$rpm" "$scratch/second/$rpm"'
done
finish
