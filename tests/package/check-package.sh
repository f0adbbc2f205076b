#!/bin/sh
# SPDX-License-Identifier: ISC
# deb: installs a build tree into a scratch prefix and packs it as a Debian
# package, then checks both; for the host's own architecture, also installs
# the package into a scratch root and asks apt what an upgrade would do to
# it. rpm: packs the RPM beside it and checks it; status 77 (skipped) where
# rpmbuild is missing. Usage: check-package.sh BUILD-DIR DEB-ARCH RPM-ARCH deb|rpm
build=$1 arch=$2 rpm_arch=$3 kind=$4 package=ioport-byte
maintainer="ioport tests <tests@ioport-byte.invalid>"
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/../lib/tap.sh"
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT

if [ "$kind" = rpm ] && ! command -v rpmbuild >/dev/null; then
    echo "# skipped: no rpmbuild here (Debian's package rpm has it)"
    exit 77
fi

if [ "$kind" = deb ]; then
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check "cmake --install puts bin/ioport under the prefix" '[ -x "$scratch/prefix/bin/ioport" ]'
check "and share/man/man1/ioport.1" '[ -f "$scratch/prefix/share/man/man1/ioport.1" ]'
check "and the examples" '[ -x "$scratch/prefix/share/doc/$package/examples/lpt-print" ]'
check "and the licence" '[ -f "$scratch/prefix/share/doc/$package/LICENSE" ]'
check "and no file for Debian's or Fedora's tools only" \
    '[ ! -e "$scratch/prefix/share/lintian" ] && [ ! -e "$scratch/prefix/lib/sysusers.d" ] &&
     [ ! -e "$scratch/prefix/share/doc/$package/copyright" ]'

# Without a Maintainer, cpack makes nothing.
(cd "$build" && cpack -G DEB -D IOPORT_MAINTAINER= -B "$scratch/unset" >"$scratch/cpack.log" 2>&1)
check "cpack refuses without a Maintainer, and says so" \
    '[ -z "$(ls "$scratch/unset"/*.deb 2>/dev/null)" ] && grep -q "Set the packages. Maintainer" "$scratch/cpack.log"'
fi

generators=DEB
[ "$kind" = rpm ] && generators="DEB;RPM"
(cd "$build" && cpack -G "$generators" -D IOPORT_MAINTAINER="$maintainer" -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log"; fail cpack; finish; exit; }
deb=$(ls "$scratch"/package/${package}_*_"$arch".deb 2>/dev/null)
check "cpack makes ${package}_VERSION_$arch.deb" '[ -f "$deb" ]'
[ -f "$deb" ] || exit 1
if [ "$kind" = rpm ]; then
    rpm=$(ls "$scratch"/package/$package-*."$rpm_arch".rpm 2>/dev/null)
    check "and $package-VERSION-1.$rpm_arch.rpm" '[ -f "$rpm" ]'
    [ -f "$rpm" ] || exit 1
fi

if [ "$kind" = deb ]; then
# The Debian package.
field() { dpkg-deb -f "$deb" "$1"; }
check "Package is $package" '[ "$(field Package)" = $package ]'
check "Architecture is $arch" '[ "$(field Architecture)" = "$arch" ]'
check "Version is set" '[ -n "$(field Version)" ]'
check "Maintainer is the one given to cpack" '[ "$(field Maintainer)" = "$maintainer" ]'
check "no placeholder Homepage" '[ -z "$(field Homepage)" ]'
check "Section is utils" '[ "$(field Section)" = utils ]'
check "Description has a summary and a long text" '[ "$(field Description | wc -l)" -ge 3 ]'
check "Depends on what its scripts use (addgroup, debconf, setcap) and the bash builtin (libc6)" \
    '[ "$(field Depends | sed "s/, libc6 ([^)]*)\$//")" = "adduser, debconf (>= 0.5) | debconf-2.0, libcap2-bin" ]'
check "asks its question at priority high, which a plain install shows" \
    'dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./config | grep -q "^db_input high ioport-byte/group-access"'
check "asks its question and sets up access in its maintainer scripts" \
    '[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | tr "\n" " ")" = "./config ./control ./md5sums ./postinst ./postrm ./templates " ]'
check "its question is ioport-byte/group-access, default no" \
    'dpkg-deb --info "$deb" templates | grep -A2 "^Template: ioport-byte/group-access$" | grep -q "^Default: false$"'
contents=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
check "holds usr/bin/ioport, executable, owned by root" 'echo "$contents" | grep -q "^-rwxr-xr-x root/root ./usr/bin/ioport$"'
check "holds the compressed man page" 'echo "$contents" | grep -q " ./usr/share/man/man1/ioport.1.gz$"'
check "holds copyright and changelog" 'echo "$contents" | grep -q "/doc/$package/copyright$" && echo "$contents" | grep -q "/doc/$package/changelog.gz$"'
check "its copyright names the ISC licence" 'dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/$package/copyright | grep -q "^License: ISC$"'
mkdir "$scratch/unpacked" && dpkg-deb -x "$deb" "$scratch/unpacked"
check "the packed executable is the right width" \
    'readelf -h "$scratch/unpacked/usr/bin/ioport" | grep -q "Class: *$( [ "$arch" = i386 ] && echo ELF32 || echo ELF64)"'
# Judged by lintian's status: one that cannot run at all must not pass.
lintian --fail-on error --no-tag-display-limit "$deb" >"$scratch/lintian" 2>&1
status=$?
cat "$scratch/lintian"
check "lintian ran and reports no errors (status $status)" '[ $status = 0 ]'

fi

# The RPM: the same files, checked by rpmlint, installed into a scratch root.
if [ "$kind" = rpm ]; then
query() { rpm -qp --queryformat "$1" "$rpm" 2>/dev/null; }
check "RPM Name, Arch and License" '[ "$(query "%{NAME} %{ARCH} %{LICENSE}")" = "$package $rpm_arch ISC" ]'
check "the RPM is not relocatable, has no placeholder URL, and provides its group" \
    '[ "$(query "%{PREFIXES}")" = "(none)" ] && [ "$(query "%{URL}")" = "(none)" ] &&
     rpm -qp --provides "$rpm" 2>/dev/null | grep -qx "group(ioport)"'
# The same files, but for each one's own: Debian's copyright, changelog and
# lintian override; the RPM's licence and sysusers.d file.
files() { awk '/^-/ { print $NF }' | sed 's|^\.||' | grep -Ev "$1" | sort; }
dpkg-deb -c "$deb" | files "/lintian/|/doc/$package/(copyright|changelog.gz)$" >"$scratch/deb-files"
rpm -qlvp "$rpm" 2>/dev/null | files "^/usr/share/licenses/$package/LICENSE$|^/usr/lib/sysusers.d/$package.conf$" >"$scratch/rpm-files"
check "the RPM holds the Debian package's files, less Debian's own" 'diff "$scratch/deb-files" "$scratch/rpm-files" >&2'
attributes=$(query '[%{FILEMODES:perms} %{FILEUSERNAME} %{FILEGROUPNAME} %{FILECAPS} %{FILEFLAGS:fflags} %{FILENAMES}\n]')
check "the RPM's ioport is root:ioport 0750 with cap_sys_rawio=ep" \
    'echo "$attributes" | grep -qx -- "-rwxr-x--- root ioport cap_sys_rawio=ep  /usr/bin/ioport"'
check "its licence is marked as the licence" \
    'echo "$attributes" | grep -qx -- "-rw-r--r-- root root  l /usr/share/licenses/$package/LICENSE"'
check "its sysusers.d file makes the group ioport" \
    'rpm2cpio "$rpm" | (cd "$scratch" && cpio -idm --quiet ./usr/lib/sysusers.d/$package.conf) &&
     grep -qx "g ioport -" "$scratch/usr/lib/sysusers.d/$package.conf"'
check "its changelog is the project's own" \
    '[ "$(rpm -qp --changelog "$rpm" 2>/dev/null | sed -n 1p)" = "* Mon Dec 14 2026 ioport developers <ioport@example.org> - $(query %{VERSION})-1" ]'
rpmlint -c "$here/../../packaging/rpmlint.toml" "$rpm" >"$scratch/rpmlint" 2>&1
status=$?
cat "$scratch/rpmlint"
check "rpmlint ran and reports no errors (status $status)" '[ $status = 0 ] && grep -q " 0 errors" "$scratch/rpmlint"'
rpm --root "$scratch/root" --dbpath "$scratch/root/rpmdb" --nodeps --noscripts -i "$rpm" 2>/dev/null
(cd "$scratch/root" && find usr -type f | sort | sed 's/^/  installed: /')
check "rpm --root installs the executable and the examples" \
    '[ -x "$scratch/root/usr/bin/ioport" ] && [ -x "$scratch/root/usr/share/doc/$package/examples/rtc-read" ]'

    finish
    exit
fi

# dpkg and apt, on a scratch root of their own: the host's packages, its
# dpkg database and its log are never touched (the maintainer scripts run
# on a real Debian system in a VM, label debian-system). Debian has an
# unrelated package named ioport: ours must not be named like any package
# apt knows, and neither an upgrade nor installing that one may remove ours.
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    echo "# dpkg and apt checks left out: they need the host's architecture ($arch here)"
    finish
    exit
fi
log_before=$(md5sum /var/log/dpkg.log 2>/dev/null)
root=$scratch/dpkg-root admin=$scratch/dpkg-root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" && : >"$admin/status" && : >"$admin/available"
sdpkg() { dpkg --root="$root" --admindir="$admin" --log="$scratch/dpkg.log" --force-not-root "$@"; }
sdpkg --force-depends --unpack "$deb" >"$scratch/dpkg" 2>&1
check "dpkg unpacks it into a scratch root" \
    '[ "$(dpkg-query --admindir="$admin" -W -f="\${Status}" $package 2>/dev/null)" = "install ok unpacked" ] &&
     [ -x "$root/usr/bin/ioport" ]'
# apt, with a copy of the host's package list and ours in it as installed.
{ cat /var/lib/dpkg/status; echo; dpkg-deb -f "$deb" | sed "/^$/d"; echo "Status: install ok installed"; } >"$scratch/status"
sapt() { "$@" -o Dir::State::status="$scratch/status" -o Debug::NoLocking=1; }
# Whether apt's lists offer the package: asked with an empty dpkg status, so
# that what the host has installed, or once had (state rc), does not count.
: >"$scratch/empty-status"
offered() {
    apt-cache -o Dir::State::status="$scratch/empty-status" policy "$1" 2>/dev/null |
        grep "Candidate: [^(]" >/dev/null
}
if offered ioport; then
    check "no package in apt's lists is named $package" '! offered $package'
fi
check "apt-get -s upgrade leaves it alone" '! sapt apt-get -s upgrade 2>/dev/null | grep "$package" >/dev/null'
if offered ioport; then
    check "installing Debian's ioport removes nothing of ours" \
        'sapt apt-get -s install ioport >"$scratch/apt" 2>&1 && ! grep "^Remv $package" "$scratch/apt" >/dev/null'
fi
check "the host's dpkg log is as it was" '[ "$(md5sum /var/log/dpkg.log 2>/dev/null)" = "$log_before" ]'
finish
