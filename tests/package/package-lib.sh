# SPDX-License-Identifier: ISC
# What check-deb.sh and check-rpm.sh share: the package of that width
# scripts/package made (see build-packages.sh), unpacked in $scratch/deb
# (the RPM holds the Debian packages' files), and the judges.
# Sourced with PACKAGE-DIR KIND ARCH as the script's arguments.
dir=$1 kind=$2 arch=$3 package=ioport-byte
maintainer="ioport developers <ioport@example.org>"
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$here/../lib/tap.sh"
. "$here/man-paths.sh"
if [ ! -d "$dir" ]; then
    echo "# skipped: no packages (package.build skipped or failed)"
    exit 77
fi
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
. "$top/scripts/lib/common.sh"
. "$top/scripts/lib/vm.sh"
. "$top/scripts/lib/package.sh"
version=$(package_version "$top")
deb_arch=$arch
case $arch in x86_64) deb_arch=amd64 ;; i686) deb_arch=i386 ;; esac
class=ELF64 bits=64-bit
[ "$deb_arch" = amd64 ] || class=ELF32 bits=32-bit
deb=$dir/${package}_${version}_$deb_arch.deb
check "scripts/package made ${package}_${version}_$deb_arch.deb" '[ -f "$deb" ]'
[ -f "$deb" ] || { finish; exit; }
mkdir "$scratch/deb" && dpkg-deb -x "$deb" "$scratch/deb"

# judge NAME COMMAND...: runs a judge, shows what it said, and checks its
# status: one that cannot run at all must not pass.
judge() {
    name=$1
    shift
    "$@" >"$scratch/judge" 2>&1
    status=$?
    grep -v "^running with root privileges" "$scratch/judge" | sed 's/^/# /'
    check "$name finds nothing (status $status)" '[ $status = 0 ]'
}
lintian_pedantic() {
    lintian -I --pedantic -E --fail-on error,warning,info,pedantic,experimental "$@"
}
