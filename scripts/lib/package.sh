# SPDX-License-Identifier: ISC
# scripts/package's parts: the sources, the Maintainer, the cached build
# chroot and the two builds (uses common.sh and vm.sh).

# package_maintainer: "NAME <ADDRESS>" from DEBFULLNAME and DEBEMAIL (or a
# DEBEMAIL that holds both), as dch takes them; without them, says which
# to set and fails.
package_maintainer() {
    local missing='' maintainer
    case "${DEBEMAIL:-}" in
    *"<"*">"*) maintainer=$DEBEMAIL ;;
    *)
        [ -n "${DEBFULLNAME:-}" ] || missing="DEBFULLNAME (the Maintainer's name)"
        [ -n "${DEBEMAIL:-}" ] || missing="${missing:+$missing and }DEBEMAIL (the Maintainer's address)"
        if [ -n "$missing" ]; then
            echo "scripts/package: set $missing: they sign the Debian package, as dch and dpkg take them" >&2
            return 1
        fi
        maintainer="$DEBFULLNAME <$DEBEMAIL>" ;;
    esac
    if ! printf '%s\n' "$maintainer" | grep -Eqx '[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\.[^<>@ ]+>'; then
        echo "scripts/package: DEBFULLNAME and DEBEMAIL make \"$maintainer\", not NAME <ADDRESS>" >&2
        return 1
    fi
    echo "$maintainer"
}

# package_sources DIR: the tracked files as they stand, in DIR/ioport-byte-
# VERSION (VERSION the project's). Sets PACKAGE_SOURCE to that folder.
package_sources() {
    local tree version
    version=$(sed -n 's/^project(ioport VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
    tree=$(git stash create) || return 1
    mkdir -p "$1"
    git archive --prefix="ioport-byte-$version/" "${tree:-HEAD}" | tar -x -C "$1" || return 1
    PACKAGE_SOURCE=$1/ioport-byte-$version
}

# package_sign SOURCE MAINTAINER: writes MAINTAINER where debian/control and
# the newest changelog entry leave it to the builder.
package_sign() {
    local file signed time
    signed=$(mktemp) || return 1
    # In place, with the file's time kept: the source package and its builds
    # are the same bytes from whoever signs them.
    for file in "$1/debian/control" "$1/debian/changelog"; do
        time=$(stat -c %Y "$file") &&
            awk -v who="$2" -v mark="DEBFULLNAME <DEBEMAIL>" '!done && (i = index($0, mark)) {
                $0 = substr($0, 1, i - 1) who substr($0, i + length(mark)); if (FILENAME ~ /changelog$/) done = 1 }
                { print }' "$file" >"$signed" && cat "$signed" >"$file" && touch -d "@$time" "$file" || return 1
    done
    rm -f "$signed"
}

# The build chroot: Debian 12 with build-essential and the Build-Depends of
# debian/control for one architecture (i386: a cross build from amd64),
# made once per control file (and per generation of this recipe) from the
# mirror and kept in the VM cache.
package_chroot_name() { echo "chroot-2-bookworm-$1-$(sha256sum debian/control | cut -c1-12).tar"; }
fetch_build_chroot() {
    PACKAGE_ARCH=$1
    vm_once package_chroot_ready "making a Debian 12 build chroot for $1" package_make_chroot
}
package_chroot_ready() { [ -s "$1/$(package_chroot_name "$PACKAGE_ARCH")" ]; }

package_make_chroot() {
    local cache=$1 arch=$PACKAGE_ARCH mirror work name architectures=() include=
    name=$(package_chroot_name "$arch")
    mirror=$(vm_debian_mirror) || return 1
    work=$(mktemp -d "$cache/chroot.XXXXXX") || return 1
    # shellcheck disable=SC2064
    trap "rm -rf '$work'" EXIT
    mkdir "$work/deps" && cp -r debian "$work/deps/" || return 1
    if [ "$arch" = i386 ]; then
        architectures=("--architectures=amd64,i386")
        # What sbuild adds to a cross build: the cross compilers, and the C
        # library of the target for dpkg-shlibdeps.
        include=--include=crossbuild-essential-i386,libc6-dev:i386
        set -- -a i386 -P nocheck
    else
        set --
    fi
    # The builder is an ordinary user: the tests in the build run the tool,
    # which must find no right to change port access.
    mmdebstrap --variant=buildd "${architectures[@]}" $include \
        --customize-hook="copy-in $work/deps /tmp" \
        --customize-hook="chroot \"\$1\" apt-get build-dep -y $* /tmp/deps" \
        --customize-hook='rm -rf "$1/tmp/deps" && mkdir "$1/build" && chown 1000:1000 "$1/build" &&
            echo "builder:x:1000:1000::/build:/bin/sh" >>"$1/etc/passwd" && echo "builder:x:1000:" >>"$1/etc/group"' \
        bookworm "$work/$name" "deb [signed-by=$DEBIAN_KEYRING] $mirror bookworm main" || return 1
    rm -f "$cache"/chroot-*bookworm-"$arch"-*.tar
    mv "$work/$name" "$cache/$name"
}

# package_deb SCRATCH ARCH: dpkg-buildpackage in a copy of the chroot, as
# the builder, with no network; amd64 makes the source package too. The
# results go to SCRATCH/out.
package_deb() {
    local scratch=$1 arch=$2 root=$1/root options=${DEB_BUILD_OPTIONS:-} arguments="-us -uc"
    mkdir "$root" "$scratch/out" && tar -C "$root" -xf "$(vm_cache_dir)/$(package_chroot_name "$arch")" || return 1
    cp -a "$PACKAGE_SOURCE" "$root/build/" && chown -R 1000:1000 "$root/build" || return 1
    if [ "$arch" = i386 ]; then
        options="$options nocheck" arguments="$arguments -B -a i386 -Pnocheck"
    fi
    case " $options " in *" parallel="*) ;; *) options="$options parallel=$(nproc)" ;; esac
    cat >"$root/build/run" <<EOF
cd /build/$(basename "$PACKAGE_SOURCE") && dpkg-buildpackage $arguments
EOF
    # Terminals of its own for the tests that want one.
    unshare --net --mount --pid --fork --kill-child sh -c 'mount -t proc proc "$0/proc" &&
        mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$0/dev/pts" &&
        exec chroot "$0" setpriv --reuid=1000 --regid=1000 --clear-groups env -i HOME=/build \
            PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS="$1" sh /build/run' \
        "$root" "${options# }" || return 1
    cp "$root"/build/*.deb "$root"/build/*.buildinfo "$root"/build/*.changes "$scratch/out/" || return 1
    [ "$arch" = i386 ] || cp "$root"/build/*.dsc "$root"/build/*.tar.* "$scratch/out/"
}

# package_rpm SCRATCH ARCH: the source tarball, and rpmbuild -tb on it (its
# recipe, ioport-byte.spec, is inside); Fedora's build requirements are
# not Debian packages, so rpm is not asked to check them.
# DEB_BUILD_OPTIONS=nocheck is --without check here. The RPM goes to
# SCRATCH/out.
package_rpm() {
    local scratch=$1 arch=$2 name
    name=$(basename "$PACKAGE_SOURCE")
    mkdir -p "$scratch/out" "$scratch/rpm" &&
        (cd "$(dirname "$PACKAGE_SOURCE")" && tar --sort=name --owner=0 --group=0 --numeric-owner -c "$name" |
            gzip -9n) >"$scratch/$name.tar.gz" || return 1
    # The build folder is a new one each time: it is mapped to Fedora's
    # fixed one. The man page is compressed by a script that needs bash,
    # and Debian's /bin/sh is dash.
    local check=()
    case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) check=(--without check) ;; esac
    rpmbuild -tb --target "$arch" --nodeps "${check[@]}" --define "_topdir $scratch/rpm" \
        --define "prefix_map_flags -ffile-prefix-map=$scratch/rpm/BUILD=/builddir/build/BUILD" \
        --define "__brp_compress bash %{_rpmconfigdir}/brp-compress %{?_prefix}" \
        "$scratch/$name.tar.gz" || return 1
    mv "$scratch"/rpm/RPMS/*/*.rpm "$scratch/out/"
}
