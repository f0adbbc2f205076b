# SPDX-License-Identifier: ISC
# scripts/package's parts: the sources, sbuild's cached chroot and the two
# builds (uses common.sh and archive.sh).

# The distributions' tools that build the packages (rpm's rpmbuild too), and
# those that judge them.
PACKAGE_TOOLS="sbuild uidmap autopkgtest reprotest rpm"
PACKAGE_JUDGES="lintian rpmlint"

# package_version [TOP]: the project's version, which CMakeLists.txt holds
# (the packages' records of it are checked against it).
package_version() { sed -n 's/^project(ioport VERSION \([0-9.]*\)$/\1/p' "${1:-.}/CMakeLists.txt"; }
# package_recipe [TOP]: the RPM's build recipe, the one file of
# packaging/rpm with a %files section (rpmbuild -t finds it in the tarball
# by its suffix).
package_recipe() { grep -l '^%files' "${1:-.}"/packaging/rpm/*; }

# package_sources DIR: the tracked files as they stand, in DIR/ioport-byte-
# VERSION. Sets PACKAGE_SOURCE to that directory.
package_sources() {
    local tree version index
    version=$(package_version)
    # On a copy of git's index: builds made side by side would each lock
    # the one index, and on a changed tree all but one would fail.
    index=$(mktemp) && cp "$(git rev-parse --git-path index)" "$index" || return 1
    tree=$(GIT_INDEX_FILE=$index git stash create) || { rm -f "$index"; return 1; }
    rm -f "$index"
    mkdir -p "$1"
    git archive --prefix="ioport-byte-$version/" "${tree:-HEAD}" | tar -x -C "$1" || return 1
    PACKAGE_SOURCE=$1/ioport-byte-$version
}

# package_dsc: the Debian source package of PACKAGE_SOURCE, beside it.
package_dsc() { (cd "$PACKAGE_SOURCE" && dpkg-source -b . >/dev/null); }

# sbuild's chroot: Debian's VM_SUITE with build-essential, fakeroot and the
# Build-Depends of debian/control for one architecture (i386: a cross build
# from amd64, with what sbuild adds to one), made once per control file
# (and per generation of this recipe) from the mirror and kept in the VM
# cache. sbuild then installs nothing: it builds offline. The amd64 one is
# reprotest's too, with what it sets up for its variations (every locale,
# disorderfs for the order of files in a directory, faketime, sudo).
package_chroot_name() { echo "sbuild-4-$VM_SUITE-$1-$(sha256sum debian/control | cut -c1-12).tar"; }
fetch_build_chroot() {
    PACKAGE_ARCH=$1
    vm_once package_chroot_ready "making a Debian $VM_RELEASE build chroot for $1" package_make_chroot
}
package_chroot_ready() { [ -s "$1/$(package_chroot_name "$PACKAGE_ARCH")" ]; }

package_make_chroot() {
    local cache=$1 work=$2 arch=$PACKAGE_ARCH mirror name architectures=() include=fakeroot
    # What the builds need, a file of each kind: dpkg's tools, the build
    # dependencies (bash's headers), and the architecture's own.
    local needs=(usr/bin/dpkg-buildpackage usr/bin/fakeroot usr/bin/cmake usr/include/bash/builtins.h)
    name=$(package_chroot_name "$arch")
    mirror=$(vm_debian_mirror) || return 1
    mkdir "$work/deps" && cp -r debian "$work/deps/" || return 1
    if [ "$arch" = i386 ]; then
        architectures=("--architectures=amd64,i386")
        include=$include,crossbuild-essential-i386,libc6-dev:i386,libstdc++-12-dev:i386
        needs+=(usr/bin/i686-linux-gnu-g++ usr/lib/i386-linux-gnu/libc.so.6)
        set -- -a i386 -P nocheck
    else
        include=$include,disorderfs,faketime,locales-all,sudo
        needs+=(usr/bin/g++ usr/bin/disorderfs usr/bin/faketime usr/bin/sudo)
        set --
    fi
    mmdebstrap --variant=buildd "${architectures[@]}" --include=$include \
        --customize-hook="copy-in $work/deps /tmp" \
        --customize-hook="chroot \"\$1\" apt-get build-dep -y $* /tmp/deps" \
        --customize-hook='rm -rf "$1/tmp/deps"' \
        "$VM_SUITE" "$work/$name" "deb [signed-by=$DEBIAN_KEYRING] $mirror $VM_SUITE main" &&
        vm_holds "$work/$name" "${needs[@]}" || return 1
    rm -f "$cache"/*-"$VM_SUITE"-"$arch"-*.tar
    mv "$work/$name" "$cache/$name"
}

# Two more trees from the mirror, made once: autopkgtest's container
# testbed (the packages' dependencies and what autopkgtest itself runs
# there already in, apt without sources: it installs offline), and
# Debian's i386 bash, only unpacked (this host runs no 32-bit programs but
# under QEMU's user mode), to load the i386 builtin.
PACKAGE_TESTBED=autopkgtest-1-$VM_SUITE-amd64.tar
PACKAGE_I386_BASH=bash-1-$VM_SUITE-i386.tar
fetch_package_trees() { vm_once package_trees_ready "making autopkgtest's testbed and an i386 bash" package_make_trees; }
package_trees_ready() { [ -s "$1/$PACKAGE_TESTBED" ] && [ -s "$1/$PACKAGE_I386_BASH" ]; }
package_make_trees() {
    local cache=$1 work=$2 mirror
    mirror=$(vm_debian_mirror) || return 1
    set -- "$VM_SUITE" "deb [signed-by=$DEBIAN_KEYRING] $mirror $VM_SUITE main"
    mmdebstrap --variant=minbase --include=adduser,libcap2-bin,dpkg-dev,apt-utils \
        --customize-hook=': >"$1/etc/apt/sources.list"' "$1" "$work/$PACKAGE_TESTBED" "$2" &&
        mmdebstrap --variant=extract --architectures=i386 --include=bash,libc6,libtinfo6 "$1" "$work/$PACKAGE_I386_BASH" "$2" &&
        vm_holds "$work/$PACKAGE_TESTBED" usr/bin/dpkg usr/bin/dpkg-source usr/sbin/addgroup usr/sbin/setcap &&
        vm_holds "$work/$PACKAGE_I386_BASH" bin/bash lib/i386-linux-gnu/libc.so.6 lib/i386-linux-gnu/libtinfo.so.6 ||
        return 1
    rm -f "$cache"/autopkgtest-*-"$VM_SUITE"-amd64.tar "$cache"/bash-*-"$VM_SUITE"-i386.tar
    mv "$work/$PACKAGE_TESTBED" "$work/$PACKAGE_I386_BASH" "$cache/"
}

# The releases the upgrade tests start from, each built once from this
# repository's history as it was released (the Maintainer its builder
# wrote in then) with today's sbuild chroot: 1.3.0, the last that held the
# builtin in ioport-byte and had no port list, and 1.4.0, the first with
# the list. fetch_old_packages leaves ioport-byte_VERSION_amd64.deb of each
# in the cache; a clone without that history gets none.
PACKAGE_OLD_RELEASES="1.3.0=a03f5777b1a203dccb873d91922a316418874995 1.4.0=bed6afa0ebc41010b9806e54c9818ad5b28d3550"
fetch_old_packages() {
    local release
    fetch_build_chroot amd64
    for release in $PACKAGE_OLD_RELEASES; do
        PACKAGE_OLD_VERSION=${release%%=*} PACKAGE_OLD_COMMIT=${release#*=}
        vm_once package_old_ready "building ioport-byte $PACKAGE_OLD_VERSION from history" package_make_old || return 1
    done
}
package_old_ready() { [ -s "$1/ioport-byte_${PACKAGE_OLD_VERSION}_amd64.deb" ]; }
package_make_old() {
    local cache=$1 work=$2 version=$PACKAGE_OLD_VERSION
    git cat-file -e "$PACKAGE_OLD_COMMIT" 2>/dev/null ||
        { echo "this clone lacks commit $PACKAGE_OLD_COMMIT ($version): clone with history" >&2; return 1; }
    git archive --prefix="ioport-byte-$version/" "$PACKAGE_OLD_COMMIT" | tar -x -C "$work" &&
        sed -i 's/DEBFULLNAME <DEBEMAIL>/ioport developers <ioport@example.org>/' \
            "$work/ioport-byte-$version/debian/control" "$work/ioport-byte-$version/debian/changelog" &&
        (cd "$work/ioport-byte-$version" && dpkg-source -b . >/dev/null) && mkdir "$work/out" || return 1
    DEB_BUILD_OPTIONS=nocheck sbuild --chroot-mode=unshare --chroot="$cache/$(package_chroot_name amd64)" -d unstable \
        --no-apt-update --no-apt-upgrade --no-apt-distupgrade --no-run-lintian --no-run-piuparts \
        --no-run-autopkgtest --no-source --no-arch-all --build-dir="$work/out" --nolog "$work"/*.dsc || return 1
    mv "$work/out/ioport-byte_${version}_amd64.deb" "$cache/"
}

# package_subids: sbuild's unshare mode maps the chroot's users to the
# builder's subordinate IDs. An ordinary user has them from useradd; root,
# on a machine that gave it none, gets 65536 above every range taken.
package_subids() {
    local user first
    user=$(id -un)
    if ! grep -q "^$user:" /etc/subuid 2>/dev/null || ! grep -q "^$user:" /etc/subgid 2>/dev/null; then
        if [ "$(id -u)" != 0 ]; then
            echo "scripts/package: $user has no subordinate IDs in /etc/subuid and /etc/subgid, which sbuild's" \
                "unshare mode needs: ask root for them (usermod --add-subuids, --add-subgids)" >&2
            return 1
        fi
        touch /etc/subuid /etc/subgid
        first=$(cat /etc/subuid /etc/subgid | awk -F: '$2 + $3 > top { top = $2 + $3 }
            END { print (top > 100000 ? top : 100000) }')
        usermod --add-subuids "$first-$((first + 65535))" --add-subgids "$first-$((first + 65535))" "$user"
    fi
}

# package_deb SCRATCH ARCH: sbuild in unshare mode on the source package, as
# Debian's builders build, without network, into SCRATCH/out with the
# source package (amd64) or the i386 packages alone (a cross build, which
# runs no tests: its programs cannot run here).
package_deb() {
    local scratch=$1 arch=$2 options=(--no-arch-all)
    mkdir -p "$scratch/out" || return 1
    if [ "$arch" = i386 ]; then
        options+=(--host=i386 --profiles=nocheck)
        export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} nocheck"
    else
        cp "$(dirname "$PACKAGE_SOURCE")"/*.dsc "$(dirname "$PACKAGE_SOURCE")"/*.tar.* "$scratch/out/" || return 1
    fi
    case " ${DEB_BUILD_OPTIONS:-} " in *" parallel="*) ;; *) options+=("--jobs=$(nproc)") ;; esac
    # The chroot is VM_SUITE's; the upload is for the changelog's suite.
    sbuild --chroot-mode=unshare --chroot="$(vm_cache_dir)/$(package_chroot_name "$arch")" \
        -d "$(dpkg-parsechangelog -l "$PACKAGE_SOURCE/debian/changelog" -S Distribution)" \
        --no-apt-update --no-apt-upgrade --no-apt-distupgrade --no-run-lintian --no-run-piuparts \
        --no-run-autopkgtest --no-source "${options[@]}" --build-dir="$scratch/out" --nolog \
        "$(dirname "$PACKAGE_SOURCE")"/*.dsc >"$scratch/sbuild.log" 2>&1 || { tail -60 "$scratch/sbuild.log" >&2; return 1; }
    rm -f "$scratch"/out/*.build
}

# package_rpm SCRATCH ARCH: the source tarball and, beside it, the group's
# sysusers.d file and the install policy (rpmbuild -t looks there for
# further sources), then
# rpmbuild -tb; Fedora's build requirements are not Debian packages, so rpm
# is not asked to check them. DEB_BUILD_OPTIONS=nocheck is --without check
# here; i686 is --without builtin: this host has no i386 bash headers.
# Further OPTIONs go to rpmbuild. The RPM goes to SCRATCH/out.
package_rpm() {
    local scratch=$1 arch=$2 name options=("${@:3}")
    name=$(basename "$PACKAGE_SOURCE")
    mkdir -p "$scratch/out" "$scratch/rpm" &&
        (cd "$(dirname "$PACKAGE_SOURCE")" && tar --sort=name --owner=0 --group=0 --numeric-owner -c "$name" |
            gzip -9n) >"$scratch/$name.tar.gz" &&
        cp "$PACKAGE_SOURCE/packaging/rpm/ioport-byte.sysusers" "$PACKAGE_SOURCE/packaging/access.sh" "$scratch/" ||
        return 1
    # The build directory is a new one each time: it is mapped to Fedora's
    # fixed one. The man page is compressed by a script that needs bash,
    # and Debian's /bin/sh is dash.
    case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) options+=(--without check) ;; esac
    [ "$arch" = x86_64 ] || options+=(--without builtin)
    rpmbuild -tb --target "$arch" --nodeps "${options[@]}" --define "_topdir $scratch/rpm" \
        --define "prefix_map_flags -ffile-prefix-map=$scratch/rpm/BUILD=/builddir/build/BUILD" \
        --define "__brp_compress bash %{_rpmconfigdir}/brp-compress %{?_prefix}" \
        "$scratch/$name.tar.gz" || return 1
    mv "$scratch"/rpm/RPMS/*/*.rpm "$scratch/out/"
}
