#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The packages scripts/package made (see build-packages.sh), as Debian's and
# Fedora's tools judge them. deb: the fields, the files, the builtin's own
# package of that width with the distribution's hardening, loaded by bash of
# its width, the debug symbols, lintian -I --pedantic -E on the packages and
# the .changes (and, for amd64, the source package), the container test of
# autopkgtest, and, for the host's architecture, dpkg and apt on a scratch
# root. rpm: the same files as the Debian packages of that width, the access
# set-up, the group made by an rpm that cannot read sysusers.d files, and
# rpmlint on the recipe and the RPM.
# Usage: check-package.sh PACKAGE-DIR deb amd64|deb i386|rpm x86_64|rpm i686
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

if [ "$kind" = deb ]; then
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
fi

# The RPM: the Debian packages' files, less each one's own; the access
# set-up, as an rpm without sysusers.d support installs it; rpmlint.
if [ "$kind" = rpm ]; then
rpm=$dir/$package-$version-1.$arch.rpm
check "scripts/package made $package-$version-1.$arch.rpm" '[ -f "$rpm" ]'
[ -f "$rpm" ] || { finish; exit; }
query() { rpm -qp --queryformat "$1" "$rpm" 2>/dev/null; }
check "Name, Arch and License" '[ "$(query "%{NAME} %{ARCH} %{LICENSE}")" = "$package $arch ISC" ]'
check "no Group, Vendor, Prefix or placeholder URL" \
    '[ "$(query "%{GROUP}|%{VENDOR}|%{PREFIXES}|%{URL}")" = "Unspecified|(none)|(none)|(none)" ]'
files() { awk '/^-/ { print $NF }' | sed 's|^\.||' | grep -Ev "$1" | sort; }
own_deb="/lintian/|/doc/$package(-builtin)?/(copyright|changelog.gz|NEWS.Debian.gz)$"
[ "$arch" = x86_64 ] || own_deb="$own_deb|^/usr/lib/bash/" # no i386 bash headers on this host
{ dpkg-deb -c "$deb"; dpkg-deb -c "$dir/$package-builtin_${version}_$deb_arch.deb"; } | files "$own_deb" |
    sed 's|^/usr/lib/bash/|/usr/lib64/bash/|' | sort >"$scratch/deb-files"
# (Debian's postinst makes the port list; the RPM holds it as a config file.)
rpm -qlvp "$rpm" 2>/dev/null | files "^/usr/share/licenses/|^/usr/lib/sysusers.d/$package.conf$|^/etc/ioport/ports$" \
    >"$scratch/rpm-files"
check "the RPM holds the Debian packages' files (the builtin where Fedora's bash looks), less Debian's own" \
    'diff "$scratch/deb-files" "$scratch/rpm-files" >&2'
attributes=$(query '[%{FILEMODES:perms} %{FILEUSERNAME} %{FILEGROUPNAME} %{FILECAPS} %{FILEFLAGS:fflags} %{FILENAMES}\n]')
check "its ioport is root:ioport 0750 with cap_sys_rawio=ep" \
    'echo "$attributes" | grep -qx -- "-rwxr-x--- root ioport cap_sys_rawio=ep  /usr/bin/ioport"'
check "its port list a config file rpm never writes itself (a ghost), nor its directory" \
    'echo "$attributes" | grep -qx -- "-rw-r--r-- root root  cng /etc/ioport/ports" &&
     echo "$attributes" | grep -qx -- "drwxr-xr-x root root  g /etc/ioport"'
check "its licence is marked as the licence" \
    'echo "$attributes" | grep -qx -- "-rw-r--r-- root root  l /usr/share/licenses/$package-$version/LICENSE"'
rpm2cpio "$rpm" | (cd "$scratch" && cpio -idm --quiet ./usr/lib/sysusers.d/$package.conf ./usr/lib/tmpfiles.d/$package.conf \
    ./usr/bin/ioport './usr/share/man/man1/ioport.1*')
check_page_list "the RPM" "$(echo "$scratch"/usr/share/man/man1/ioport.1*)" "$scratch/usr/bin/ioport"
check "its sysusers.d file is the recipe's, making the group" \
    'cmp -s "$scratch/usr/lib/sysusers.d/$package.conf" "$top/packaging/rpm/$package.sysusers"'
check "its lock directory is the group's, as the Debian package's tmpfiles.d line says" \
    '[ "$(grep -v "^#" "$scratch/usr/lib/tmpfiles.d/$package.conf")" = "$(grep -v "^#" "$top/debian/$package.tmpfiles")" ]'
check "its changelog is the recipe's own, newest entry this version" \
    'rpm -qp --changelog "$rpm" 2>/dev/null | sed -n 1p | grep -q "^\* .* ioport developers <ioport@example.org> - $version-1$"'
judge "rpmlint on the recipe and the RPM, less the findings it lists with their reasons" \
    rpmlint -c "$top/packaging/rpmlint.toml" "$(package_recipe "$top")" "$rpm"
grep -q " 0 errors, 0 warnings" "$scratch/judge" || fail "rpmlint reports no error or warning"
# Debian's rpm (4.18) cannot read sysusers.d files: the package's own %pre
# must make the group, or the program ends root:root. It installs into a
# Debian tree of its own (root: rpm runs the scripts there under chroot).
if [ "$(id -u)" = 0 ]; then
    tree=$(vm_cache_dir)/$PACKAGE_TESTBED
    mkdir "$scratch/root" && tar -xf "$tree" -C "$scratch/root" && rpm --root "$scratch/root" --initdb
    check "an rpm without sysusers.d support installs it, scripts and all" \
        'rpm --root "$scratch/root" --nodeps -i "$rpm" >&2 && [ -x "$scratch/root/usr/share/doc/$package/examples/rtc-read" ]'
    check "and the group exists, the program root:ioport 0750 with cap_sys_rawio=ep" \
        'chroot "$scratch/root" getent group ioport >/dev/null &&
         [ "$(chroot "$scratch/root" stat -c "%U:%G %a" /usr/bin/ioport)" = "root:ioport 750" ] &&
         [ "$(getcap "$scratch/root/usr/bin/ioport" | sed "s/^[^ ]* //")" = "cap_sys_rawio=ep" ]'
    check "and the default port list" 'cmp -s "$top/etc/ioport/ports" "$scratch/root/etc/ioport/ports"'
    check "and, without systemd-tmpfiles there, the lock directory root:ioport 755 with the locks 640" \
        '! chroot "$scratch/root" sh -c "command -v systemd-tmpfiles" >/dev/null &&
         [ "$(chroot "$scratch/root" stat -c "%U:%G %a" /run/lock/ioport /run/lock/ioport/ioport-112.lock | tr "\n" " ")" = \
           "root:ioport 755 root:ioport 640 " ]'
    echo "112-113" >>"$scratch/root/etc/ioport/ports"
    check "an administrator's edit of the list outlives a reinstall" \
        'rpm --root "$scratch/root" --nodeps -U --replacepkgs "$rpm" >&2 &&
         [ "$(tail -n 1 "$scratch/root/etc/ioport/ports")" = 112-113 ]'
    # The list is made once, where the administrator had none: every port
    # only on an upgrade from a version whose program gave them (1.2.0 to
    # 1.3.x with the capability), seen on that program; a list or a link
    # there already, and a list or /etc/ioport removed, are kept as they are.
    # Stand-ins for the old versions hold a program as each shipped it.
    old_rpm() {
        local program="%attr(0750,root,ioport) %caps(cap_sys_rawio=ep) /usr/bin/ioport"
        [ "$1" != 1.1.0 ] || program="%attr(0755,root,root) /usr/bin/ioport"
        {
            printf '%s\n' "Name: $package" "Version: $1" "Release: 1" "Summary: a stand-in" "License: ISC" \
                "%description" "A stand-in." "%pre" "getent group ioport >/dev/null || groupadd -r ioport" \
                "%install" "mkdir -p %{buildroot}/usr/bin %{buildroot}/etc/ioport" \
                "echo '#!/bin/sh' >%{buildroot}/usr/bin/ioport" \
                "[ $1 != 1.4.0 ] || echo 888-890 >%{buildroot}/etc/ioport/ports" "%files" "$program"
            # 1.4.0 shipped the list as a config file.
            [ "$1" != 1.4.0 ] || printf '%s\n' "%dir /etc/ioport" "%config(noreplace) /etc/ioport/ports"
        } >"$scratch/old/stand-in"
        rpmbuild -bb --quiet --target "$arch" --define "_topdir $scratch/old" "$scratch/old/stand-in" >&2
        echo "$scratch/old/RPMS/$arch/$package-$1-1.$arch.rpm"
    }
    mkdir "$scratch/old"
    while IFS='|' read -r name before want; do
        root2=$scratch/root2
        rm -rf "$root2" && mkdir "$root2" && tar -xf "$tree" -C "$root2" && rpm --root "$root2" --initdb
        eval "$before" >&2
        # A descriptor held on the program that goes: it must be disarmed.
        exec 8<&-
        [ ! -f "$root2/usr/bin/ioport" ] || exec 8<"$root2/usr/bin/ioport"
        rpm --root "$root2" --nodeps -U --replacepkgs "$rpm" 2>"$scratch/upgrade.log"
        got=$(grep -v "^#" "$root2/etc/ioport/ports" 2>/dev/null | head -n 1)
        [ -e "$root2/etc/ioport/ports" ] || [ -L "$root2/etc/ioport/ports" ] || got=none
        [ -L "$root2/etc/ioport/ports" ] && got="a link to $(readlink "$root2/etc/ioport/ports"), $(cat "$root2/wide")"
        [ -e "$root2/etc/ioport" ] || got="no /etc/ioport"
        check "$name: the list is $want" \
            '[ "$got" = "$want" ] && [ ! -e "$root2/var/lib/rpm-state/$package" ] &&
             { [ "$want" != 0-1023 ] || grep -q "members of the group ioport keep every port" "$scratch/upgrade.log"; }'
        if [ -e /proc/$$/fd/8 ]; then
            check "$name: the old program a descriptor holds has no capability, no execute bits but root's" \
                '[ -z "$(getcap /proc/$$/fd/8)" ] && [ $(($(stat -L -c 0%a /proc/$$/fd/8) & 011)) = 0 ]'
        fi
    done <<CASES
a fresh install beside the state a dead upgrade left|mkdir -p "\$root2/var/lib/rpm-state/$package" && touch "\$root2/var/lib/rpm-state/$package/without-list" "\$root2/var/lib/rpm-state/$package/granted"|888-890
an upgrade from 1.1.0, whose members had no port|rpm --root "\$root2" --nodeps -i "\$(old_rpm 1.1.0)"|888-890
an upgrade from 1.3.0, whose members had every port|rpm --root "\$root2" --nodeps -i "\$(old_rpm 1.3.0)"|0-1023
an upgrade from 1.2.0 too|rpm --root "\$root2" --nodeps -i "\$(old_rpm 1.2.0)"|0-1023
an upgrade from 1.3.0 whose capability the administrator took|rpm --root "\$root2" --nodeps -i "\$(old_rpm 1.3.0)" && setcap -r "\$root2/usr/bin/ioport"|888-890
an upgrade from 1.3.0 with the administrator's own list in place|rpm --root "\$root2" --nodeps -i "\$(old_rpm 1.3.0)" && mkdir "\$root2/etc/ioport" && echo 888 >"\$root2/etc/ioport/ports"|888
an upgrade from 1.3.0 with a link at the list's path|rpm --root "\$root2" --nodeps -i "\$(old_rpm 1.3.0)" && echo untouched >"\$root2/wide" && mkdir "\$root2/etc/ioport" && ln -s /wide "\$root2/etc/ioport/ports"|a link to /wide, untouched
an upgrade from 1.4.0, its list as it shipped|rpm --root "\$root2" --nodeps -i "\$(old_rpm 1.4.0)"|888-890
an upgrade from 1.4.0 whose list the administrator removed|rpm --root "\$root2" --nodeps -i "\$(old_rpm 1.4.0)" && rm "\$root2/etc/ioport/ports"|none
an upgrade from 1.4.0 whose /etc/ioport the administrator removed|rpm --root "\$root2" --nodeps -i "\$(old_rpm 1.4.0)" && rm -r "\$root2/etc/ioport"|no /etc/ioport
an upgrade from 1.4.0 with the administrator's list|rpm --root "\$root2" --nodeps -i "\$(old_rpm 1.4.0)" && echo 112-113 >"\$root2/etc/ioport/ports"|112-113
a reinstall after the administrator removed the list|rpm --root "\$root2" --nodeps -i "\$rpm" && rm "\$root2/etc/ioport/ports"|none
a reinstall after the administrator removed /etc/ioport|rpm --root "\$root2" --nodeps -i "\$rpm" && rm -r "\$root2/etc/ioport"|no /etc/ioport
CASES
    exec 8<&-
    # A group ioport that is a user's own (useradd's private group, in the
    # users' range) is not given the program.
    rm -rf "$root2" && mkdir "$root2" && tar -xf "$tree" -C "$root2" && rpm --root "$root2" --initdb &&
        chroot "$root2" useradd --user-group --no-create-home ioport
    rpm --root "$root2" --nodeps -i "$rpm" 2>"$scratch/install.log"
    check "a user's own group named ioport: the program root's alone, and the install says why" \
        '[ "$(chroot "$root2" stat -c "%U:%G %a" /usr/bin/ioport)" = "root:root 755" ] &&
         [ -z "$(getcap "$root2/usr/bin/ioport")" ] &&
         grep -q "^$package: the group ioport (GID [0-9]*) is not a system group, or is a user.s own" "$scratch/install.log" ||
         { sed "s/^/# /" "$scratch/install.log"; false; }'
fi
# rpmbuild --without builtin, natively too: no bash headers needed, no
# builtin packaged.
if [ "$arch" = x86_64 ]; then
    DEB_BUILD_OPTIONS=nocheck IOPORT_PACKAGE_DIR=$scratch/without "$top/scripts/package" rpm x86_64 \
        --without builtin >"$scratch/without.log" 2>&1
    check "rpmbuild --without builtin builds the x86_64 RPM, without the builtin" \
        '[ -f "$scratch/without/$package-$version-1.x86_64.rpm" ] &&
         ! rpm -qlp "$scratch/without/$package-$version-1.x86_64.rpm" 2>/dev/null | grep -q "/bash/ioport$" ||
         { sed "s/^/# /" "$scratch/without.log"; false; }'
    # scripts/package builds with --nodeps: what --without builtin asks of
    # the build system is read here, from the recipe.
    requires=$(rpmspec -q --buildrequires --without builtin "$(package_recipe "$top")" 2>&1)
    check "--without builtin asks for no bash headers, the default does" \
        '! printf "%s\n" "$requires" | grep -q "^bash-devel" &&
         rpmspec -q --buildrequires "$(package_recipe "$top")" 2>/dev/null | grep -q "^bash-devel"'
fi
finish
exit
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
