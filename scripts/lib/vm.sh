# SPDX-License-Identifier: ISC
# Debian's own kernels and busybox, fetched once and cached outside git, for
# booting the tool on real kernels under full-system QEMU. They come through
# an apt configuration of our own (sources, lists and cache in the VM cache),
# never through the machine's: no root needed, nothing of the system changed.

VM_PACKAGES="qemu-system-x86 cpio gzip util-linux debian-archive-keyring"

# Everything in the cache, in one generation: a new list means a new name.
VM_ASSETS="vmlinuz-i386 vmlinuz-amd64 vmlinuz-amd64-13 busybox-i386 busybox-amd64"
VM_READY=ready-2

# The cache is the user's own: root boots the kernels it holds, so a folder
# that someone else made (or could write to) is refused.
vm_cache_dir() {
    local home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
    echo "${IOPORT_VM_CACHE:-${XDG_CACHE_HOME:-${home:?no home folder for the VM cache}/.cache}/ioport-vm}"
}

vm_check_cache() {
    local cache=$1
    mkdir -p -m 700 "$cache" 2>/dev/null
    if [ -L "$cache" ] || [ ! -d "$cache" ] || [ ! -O "$cache" ] ||
        [ -n "$(find "$cache" -maxdepth 0 -perm /022)" ]; then
        echo "refusing the VM cache $cache: it must be a folder that only $(id -un) owns and can write to" >&2
        exit 1
    fi
}

# The Debian mirror the machine's own apt sources name: the first entry of
# type deb that serves a release itself (a suite without a dash, so not
# bookworm-security or bookworm-updates).
vm_debian_mirror() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk 'function judge() { if (deb && plain && uri != "") { print uri; found = 1; exit } deb = plain = 0; uri = "" }
             /^deb[ \t]/ { sub(/\[[^]]*\][ \t]+/, ""); if ($3 !~ /-/) { print $2; found = 1; exit } }
             /^Types:/ { deb = ($0 ~ /[ \t]deb([ \t]|$)/) }
             /^URIs:/ { uri = $2 }
             /^Suites:/ { for (i = 2; i <= NF; i++) if ($i !~ /-/) plain = 1 }
             /^[ \t]*$/ { judge() }
             END { if (!found) judge() }'
}

# vm_apt DIR COMMAND ARGUMENT...: apt-get or apt-cache on the suite whose
# configuration is in DIR.
vm_apt() {
    local dir=$1 command=$2
    shift 2
    "$command" -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts="$dir/none" \
        -o Dir::Etc::Preferences="$dir/none/preferences" -o Dir::Etc::PreferencesParts="$dir/none" \
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" \
        -o APT::Architectures::=i386 -o Debug::NoLocking=1 "$@"
}

# vm_fetch_suite WORK MIRROR SUITE ARCH=META... [-- PACKAGE...]: downloads,
# for each pair, the versioned kernel package the meta-package points at,
# and the packages named after --, into WORK/debs-SUITE.
vm_fetch_suite() {
    local work=$1 mirror=$2 suite=$3 dir=$1/apt-$3 pair kernel packages=()
    shift 3
    mkdir -p "$dir/none" "$dir/lists/partial" "$dir/cache/archives/partial" "$work/debs-$suite"
    chmod 777 "$work/debs-$suite" # apt's download helper writes as _apt
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" >"$dir/sources.list"
    vm_apt "$dir" apt-get update
    while [ $# -gt 0 ]; do
        pair=$1
        shift
        [ "$pair" = -- ] && { packages+=("$@"); break; }
        kernel=$(vm_apt "$dir" apt-cache depends "${pair#*=}:${pair%%=*}" |
            awk '/Depends: linux-image-/ { print $2; exit }')
        if [ -z "$kernel" ]; then
            echo "$suite has no ${pair#*=} for ${pair%%=*}" >&2
            return 1
        fi
        packages+=("$kernel")
    done
    (cd "$work/debs-$suite" && vm_apt "$dir" apt-get download "${packages[@]}")
}

# vm_unpack DEB NAME WHAT: copies the one file WHAT (a tar pattern) out of
# a package into the cache's work folder under NAME.
vm_unpack() {
    local deb=$1 name=$2 what=$3 into
    into=$(mktemp -d "$(dirname "$deb")/unpack.XXXXXX")
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$into" --wildcards "$what"
    # Exactly one file, or the package is not what we expect.
    [ "$(find "$into" -type f | wc -l)" = 1 ] && mv "$(find "$into" -type f)" "$name"
}

# fetch_vm_assets: leaves the files of VM_ASSETS in the cache, fetched once,
# under a lock so that VM tests started together on an empty cache wait for
# one fetch, and moved into place only when whole.
fetch_vm_assets() {
    local cache
    cache=$(vm_cache_dir)
    vm_check_cache "$cache"
    [ -f "$cache/$VM_READY" ] && return 0
    exec 9>"$cache/lock"
    flock 9
    if [ ! -f "$cache/$VM_READY" ]; then
        step "fetching Debian's kernels and busybox (once, into $cache)" vm_fetch_all "$cache"
    fi
    exec 9>&-
}

vm_fetch_all() (
    set -euo pipefail
    cache=$1
    mirror=$(vm_debian_mirror)
    [ -n "$mirror" ] || { echo "no Debian mirror in this machine's apt sources" >&2; exit 1; }
    work=$(mktemp -d "$cache/fetch.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    chmod 755 "$work"
    mkdir "$work/new"
    vm_fetch_suite "$work" "$mirror" bookworm i386=linux-image-686 amd64=linux-image-amd64 \
        -- busybox-static:i386 busybox-static:amd64
    vm_fetch_suite "$work" "$mirror" trixie amd64=linux-image-amd64
    cd "$work"
    vm_unpack debs-bookworm/linux-image-*_i386.deb new/vmlinuz-i386 './boot/vmlinuz-*'
    vm_unpack debs-bookworm/linux-image-*_amd64.deb new/vmlinuz-amd64 './boot/vmlinuz-*'
    vm_unpack debs-trixie/linux-image-*_amd64.deb new/vmlinuz-amd64-13 './boot/vmlinuz-*'
    vm_unpack debs-bookworm/busybox-static_*_i386.deb new/busybox-i386 './bin/busybox'
    vm_unpack debs-bookworm/busybox-static_*_amd64.deb new/busybox-amd64 './bin/busybox'
    for asset in $VM_ASSETS; do
        mv "new/$asset" "$cache/$asset"
    done
    ls debs-*/linux-image-*.deb >"$cache/$VM_READY.new"
    mv "$cache/$VM_READY.new" "$cache/$VM_READY"
)
