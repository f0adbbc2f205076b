#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The RPMs scripts/package made, as Fedora's tools judge them: the same
# files as the Debian packages of that width, less each one's own; the
# access set-up, as an rpm that cannot read sysusers.d files installs it,
# with upgrades from stand-ins for the old versions; rpmlint on the recipe
# and the RPM; and a build --without builtin.
# Run it alone: ctest --preset tests -R '^package\.rpm\.x86_64$' (the builds first)
# Usage: check-rpm.sh PACKAGE-DIR rpm x86_64|rpm i686
. "$(dirname "$0")/package-lib.sh"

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
# (FILECAPS reads "(none)" where no file has one.)
attributes=$(query '[%{FILEMODES:perms} %{FILEUSERNAME} %{FILEGROUPNAME} %{FILECAPS} %{FILEFLAGS:fflags} %{FILENAMES}\n]')
check "its ioport unpacks root:root 0755 without a capability: %post gives it to the group" \
    'echo "$attributes" | grep -qx -- "-rwxr-xr-x root root (none)  /usr/bin/ioport"'
check "its port list a config file rpm never writes itself (a ghost), nor its directory" \
    'echo "$attributes" | grep -qx -- "-rw-r--r-- root root (none) cng /etc/ioport/ports" &&
     echo "$attributes" | grep -qx -- "drwxr-xr-x root root (none) g /etc/ioport"'
check "its licence is marked as the licence" \
    'echo "$attributes" | grep -qx -- "-rw-r--r-- root root (none) l /usr/share/licenses/$package-$version/LICENSE"'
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
    check "and the default port list, root's, 0644" \
        'cmp -s "$top/etc/ioport/ports" "$scratch/root/etc/ioport/ports" &&
         [ "$(stat -c "%u:%g %a" "$scratch/root/etc/ioport/ports")" = "0:0 644" ]'
    check "and, without systemd-tmpfiles there, the lock directory root:ioport 755 with the locks 640" \
        '! chroot "$scratch/root" sh -c "command -v systemd-tmpfiles" >/dev/null &&
         [ "$(chroot "$scratch/root" stat -c "%U:%G %a" /run/ioport /run/ioport/ioport-112.lock | tr "\n" " ")" = \
           "root:ioport 755 root:ioport 640 " ]'
    echo "112-113" >>"$scratch/root/etc/ioport/ports"
    check "an administrator's edit of the list outlives a reinstall" \
        'rpm --root "$scratch/root" --nodeps -U --replacepkgs "$rpm" >&2 &&
         [ "$(tail -n 1 "$scratch/root/etc/ioport/ports")" = 112-113 ]'
    # held_disarmed: the program file descriptor 8 holds has no capability
    # (setcap -v reads it through the descriptor, which getcap skips as a
    # link) and no execute bit but root's.
    held_disarmed() {
        [ -e /proc/$$/fd/8 ] && ! setcap -v cap_sys_rawio=ep /proc/$$/fd/8 >/dev/null 2>&1 &&
            [ $(($(stat -L -c 0%a /proc/$$/fd/8) & 011)) = 0 ]
    }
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
                'held_disarmed'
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
a first install where /etc/ioport is the administrator's link to a directory|mkdir "\$root2/real" && ln -s ../real "\$root2/etc/ioport"|none
CASES
    # An erase while a member holds the program open disarms it first.
    exec 8<"$root2/usr/bin/ioport"
    rpm --root "$root2" --nodeps -e "$package" 2>"$scratch/upgrade.log"
    check "an erase: the program a descriptor holds has no capability, no execute bits but root's" \
        'held_disarmed'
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
    # What a user and a careless administrator try against the install, in
    # a tree of its own; nobody is the user, with the tree's group for a
    # member.
    root=$scratch/attacks group=ioport list=/etc/ioport/ports program=/usr/bin/ioport log=$scratch/attack.log
    mkdir "$root" && tar -xf "$tree" -C "$root" && rpm --root "$root" --initdb && chmod 0755 "$scratch"
    first_install() {
        rpm --root "$root" --nodeps -e "$package" >/dev/null 2>&1
        rm -rf "$root/etc/ioport" "$root/run/ioport"
        [ -z "${1-}" ] || sh -c "$1"
        rpm --root "$root" --nodeps -i "$rpm" >"$log" 2>&1
    }
    reinstall() { rpm --root "$root" --nodeps -U --replacepkgs "$rpm" >"$log" 2>&1; }
    other_sh() { setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "$1"; }
    member_sh() { setpriv --reuid=65534 --regid=65534 --groups="$(gid)" sh -c "$1"; }
    . "$here/attacks.sh"
    attacks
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
