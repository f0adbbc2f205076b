#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The Debian packages scripts/package made, as Debian's tools judge them:
# the fields, the files, the builtin's own package of that width with the
# distribution's hardening, loaded by bash of its width, the debug symbols,
# lintian -I --pedantic -E on the packages and the .changes (and, for
# amd64, the source package), the container test of autopkgtest, and, for
# the host's architecture, dpkg and apt on a scratch root.
# Run it alone: ctest --preset tests -R '^package\.deb\.amd64$' (the builds first)
# Usage: check-deb.sh PACKAGE-DIR deb amd64|deb i386
. "$(dirname "$0")/package-lib.sh"

field() { dpkg-deb -f "$deb" "$1"; }
check "Package, Version, Architecture and Multi-Arch" \
    '[ "$(field Package) $(field Version) $(field Architecture) $(field Multi-Arch)" = "$package $version $deb_arch foreign" ]'
check "Maintainer the project, in the changelog's trailer too" \
    '[ "$(field Maintainer)" = "$maintainer" ] &&
     [ "$(dpkg-parsechangelog -l "$top/debian/changelog" -S Maintainer)" = "$maintainer" ]'
check "Section utils, Priority optional, no placeholder Homepage" \
    '[ "$(field Section) $(field Priority)" = "utils optional" ] && [ -z "$(field Homepage)" ]'
check "Description has a summary and a long text" '[ "$(field Description | wc -l)" -ge 3 ]'
check "Depends on what its scripts use (addgroup, setcap, debconf), recommends the builtin" \
    '[ "$(field Depends)" = "adduser, libcap2-bin, debconf (>= 0.5) | debconf-2.0" ] &&
     [ "$(field Recommends)" = "$package-builtin" ]'
check "asks its question at priority high, which a plain install shows" \
    'dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./config | grep -q "^db_input high ioport-byte/group-access"'
check "its maintainer scripts: config, preinst, postinst, prerm, postrm, templates" \
    '[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | tr "\n" " ")" = "./ ./config ./control ./md5sums ./postinst ./postrm ./preinst ./prerm ./templates " ]'
# The install policy, whole, in each maintainer script that acts, where its
# "#IOPORT_ACCESS#" line stood: the lines from the one before its second
# (its first, the licence line, is every script's too).
mkdir "$scratch/control" && dpkg-deb -e "$deb" "$scratch/control"
for script in preinst prerm postinst postrm; do
    check "its $script holds the install policy, packaging/access.sh, whole" \
        '[ "$(awk -v second="$(sed -n 2p "$top/packaging/access.sh")" -v n="$(wc -l <"$top/packaging/access.sh")" \
             "\$0 == second && !n0 { n0 = n; print previous } n0 && n0-- > 1; { previous = \$0 }" "$scratch/control/$script")" = \
           "$(cat "$top/packaging/access.sh")" ] && ! grep -q "^#IOPORT_ACCESS#" "$scratch/control/$script"'
done
check "its question is ioport-byte/group-access, default no" \
    'dpkg-deb --info "$deb" templates | grep -A2 "^Template: ioport-byte/group-access$" | grep -q "^Default: false$"'
contents=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
check "holds usr/bin/ioport, executable, owned by root" 'echo "$contents" | grep -q "^-rwxr-xr-x root/root ./usr/bin/ioport$"'
check "holds the compressed man page, copyright, changelog and examples" \
    'for f in man/man1/ioport.1.gz doc/$package/copyright doc/$package/changelog.gz doc/$package/examples/lpt-print; do
         echo "$contents" | grep -q " ./usr/share/$f\$" || exit 1; done'
check "its lock directory, the group's, from /usr/lib/tmpfiles.d; no builtin" \
    '[ "$(grep -v "^#" "$scratch/deb/usr/lib/tmpfiles.d/$package.conf")" = "$(grep -v "^#" "$top/debian/$package.tmpfiles")" ] &&
     [ ! -e "$scratch/deb/usr/lib/bash" ]'
check_page_list "${package}_$deb_arch.deb" "$scratch/deb/usr/share/man/man1/ioport.1.gz" "$scratch/deb/usr/bin/ioport"
check "its copyright names the ISC licence" 'grep -q "^License: ISC$" "$scratch/deb/usr/share/doc/$package/copyright"'
check "the executable is $class" 'readelf -h "$scratch/deb/usr/bin/ioport" | grep -q "Class: *$class"'

# The builtin's own package: of bash's width, never Multi-Arch.
builtin_deb=$dir/$package-builtin_${version}_$deb_arch.deb
check "scripts/package made $package-builtin_${version}_$deb_arch.deb" '[ -f "$builtin_deb" ]'
mkdir "$scratch/builtin" && dpkg-deb -x "$builtin_deb" "$scratch/builtin"
bfield() { dpkg-deb -f "$builtin_deb" "$1"; }
check "the builtin's package: Multi-Arch: foreign, depends on bash, enhances it, takes the file over from 1.3.0" \
    '[ "$(bfield Multi-Arch)" = foreign ] && bfield Depends | grep -q "^bash (>= [0-9.]*), libc6" && [ "$(bfield Enhances)" = bash ] &&
     [ "$(bfield Breaks)|$(bfield Replaces)" = "$package (<< 1.4.0~)|$package (<< 1.4.0~)" ]'
builtin=$scratch/builtin/usr/lib/bash/ioport
check "the bash builtin is there, and file(1) says ELF $bits" 'file -b "$builtin" | grep -q "^ELF $bits LSB shared object"'
check "the builtin is linked with full RELRO (bindnow)" \
    'readelf -lW "$builtin" | grep -q GNU_RELRO && readelf -dW "$builtin" | grep -q "FLAGS.*BIND_NOW"'
# bash of the builtin's width loads it and judges an argument (no port is
# touched): this host's bash, or Debian's i386 bash under QEMU's user mode.
bash=bash
if [ "$deb_arch" = i386 ]; then
    bash_root=$(vm_cache_dir)/$PACKAGE_I386_BASH
    mkdir "$scratch/bash32" && tar -xf "$bash_root" -C "$scratch/bash32"
    bash="qemu-i386-static -L $scratch/bash32 $scratch/bash32/bin/bash"
fi
check "bash of its width loads it, and it judges 256 too large" \
    '$bash -c "enable -f $builtin ioport && [ \"\$(type -t ioport)\" = builtin ] && ioport 888 256" 2>"$scratch/err"
     [ $? = 2 ] && grep -qx "ioport: byte value too large (expected 0 to 255)" "$scratch/err"'
dbgsym=$dir/${package}-dbgsym_${version}_$deb_arch.deb builtin_dbgsym=$dir/$package-builtin-dbgsym_${version}_$deb_arch.deb
check "the debug symbols of each are in its -dbgsym" \
    'for pair in "$scratch/deb/usr/bin/ioport $dbgsym" "$builtin $builtin_dbgsym"; do
         id=$(readelf -n "${pair% *}" | sed -n "s/.*Build ID: //p")
         dpkg-deb -c "${pair#* }" | grep -q "/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug$" || exit 1
     done'
changes=$dir/${package}_${version}_$deb_arch.changes
judge "lintian -I --pedantic -E on the packages, their debug symbols and the .changes" \
    lintian_pedantic "$deb" "$builtin_deb" "$dbgsym" "$builtin_dbgsym" "$changes"
if [ "$deb_arch" = amd64 ]; then
    judge "lintian -I --pedantic -E on the source package" lintian_pedantic "$dir/${package}_$version.dsc"
    check "the source package builds both architectures and needs no root" \
        'grep -qx "Architecture: amd64 i386" "$dir/${package}_$version.dsc" && [ "$(grep -c "Rules-Requires-Root: no" "$top/debian/control")" = 1 ]'
    # The test any testbed runs, in a container (the others need a machine:
    # the Debian system VM runs them).
    testbed=$(vm_cache_dir)/$PACKAGE_TESTBED
    judge "autopkgtest's container test, in autopkgtest's unshare testbed" autopkgtest --test-name=smoke \
        "$dir/${package}_$version.dsc" "$deb" "$builtin_deb" -- unshare -t "$testbed" -r "$VM_SUITE"
    grep -q "^smoke  *PASS" "$scratch/judge" || fail "autopkgtest says smoke PASS"
fi

# dpkg and apt, on a scratch root of their own: the host's packages, its
# dpkg database and its log are never touched (the maintainer scripts run
# on a real Debian system in a VM, label debian-system). Debian has an
# unrelated package named ioport: ours must not be named like any package
# apt knows, and neither an upgrade nor installing that one may remove ours.
if [ "$deb_arch" != "$(dpkg --print-architecture)" ]; then
    echo "# dpkg and apt checks left out: they need the host's architecture ($deb_arch here)"
    finish
    exit
fi
log_before=$(md5sum /var/log/dpkg.log 2>/dev/null)
# The root is autopkgtest's testbed, whose shell runs the maintainer
# scripts dpkg calls there.
root=$scratch/dpkg-root admin=$scratch/dpkg-root/var/lib/dpkg
mkdir "$root" && tar -xf "$(vm_cache_dir)/$PACKAGE_TESTBED" -C "$root"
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
