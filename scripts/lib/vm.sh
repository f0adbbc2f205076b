# SPDX-License-Identifier: ISC
# Debian's own kernels and busybox, fetched once from Debian's archive
# (archive.sh) and cached outside git, for booting the tool on real kernels
# under full-system QEMU.
. "$(dirname "${BASH_SOURCE[0]}")/archive.sh"

VM_PACKAGES="qemu-system-x86 cpio gzip util-linux debian-archive-keyring gpgv mmdebstrap"

# The kernels, the one list of them: name, Debian suite, architecture,
# kernel package, what it is. A name is the Debian release and the kernel's
# flavour, as the VM tests are named after it (vm.NAME.BUILD). Busybox
# comes from Debian 12. Everything in the cache is of one generation: a new
# list means a new VM_READY.
VM_KERNEL_LIST="\
debian12-686        bookworm  i386   linux-image-686         Debian 12, 686
debian12-amd64      bookworm  amd64  linux-image-amd64       Debian 12
debian12-rt-686-pae bookworm  i386   linux-image-rt-686-pae  Debian 12, PREEMPT_RT 686-pae
debian13-amd64      trixie    amd64  linux-image-amd64       Debian 13
debian13-rt-amd64   trixie    amd64  linux-image-rt-amd64    Debian 13, PREEMPT_RT
debian11-686        bullseye  i386   linux-image-686         Debian 11, 686 (non-PAE)
debian-sid-amd64    sid       amd64  linux-image-amd64       Debian unstable"
VM_KERNELS=$(echo "$VM_KERNEL_LIST" | awk '{ printf "%s%s", sep, $1; sep = " " }')
# vm_arch KERNEL: its architecture (i386 or amd64) from the list; fails for
# a name the list does not hold.
vm_arch() { echo "$VM_KERNEL_LIST" | awk -v kernel="$1" '$1 == kernel { print $3; found = 1 } END { exit !found }'; }
VM_ASSETS="$(for k in $VM_KERNELS; do printf 'vmlinuz-%s ' "$k"; done)busybox-i386 busybox-amd64"
VM_READY=ready-4

# vm_fetch_suite WORK MIRROR SUITE NAME=ARCH:META... [-- PACKAGE...]:
# downloads, for each kernel NAME, the versioned kernel package META points
# at (and the linux-binary package holding the image, where the suite splits
# it off), and the packages named after --, into WORK/debs-SUITE; then
# copies each kernel's image to WORK/new/vmlinuz-NAME.
vm_fetch_suite() {
    local work=$1 mirror=$2 suite=$3 dir=$1/apt-$3 debs=$1/debs-$3 pair name arch kernel binary
    local packages=() kernels=()
    shift 3
    mkdir -p "$dir/none" "$dir/lists/partial" "$dir/cache/archives/partial" "$debs" || return 1
    chmod 777 "$debs" # apt's download helper writes as _apt
    echo "deb [signed-by=$DEBIAN_KEYRING] $mirror $suite main" >"$dir/sources.list"
    vm_apt "$dir" apt-get update || return 1
    while [ $# -gt 0 ]; do
        pair=$1
        shift
        [ "$pair" = -- ] && { packages+=("$@"); break; }
        name=${pair%%=*} arch=${pair#*=} arch=${arch%%:*}
        kernel=$(vm_depends "$dir" "${pair#*:}:$arch" linux-image-)
        if [ -z "$kernel" ]; then
            echo "$suite has no ${pair#*:} for $arch" >&2
            return 1
        fi
        binary=$(vm_depends "$dir" "$kernel:$arch" linux-binary-)
        packages+=("$kernel:$arch" ${binary:+"$binary:$arch"})
        kernels+=("$name=$arch:$kernel${binary:+ $binary}")
    done
    (cd "$debs" && vm_apt "$dir" apt-get download "${packages[@]}") || return 1
    for pair in "${kernels[@]}"; do
        name=${pair%%=*} arch=${pair#*=} arch=${arch%%:*}
        # The image is in the package that has it: boot/ up to now, the
        # modules' directory where linux-binary carries it.
        for kernel in ${pair#*:}; do
            vm_unpack "$debs/${kernel}_"*"_$arch.deb" "$work/new/vmlinuz-$name" \
                './boot/vmlinuz-*' './usr/lib/modules/*/vmlinuz' && continue 2
        done
        echo "no kernel image in ${pair#*:} ($suite, $arch)" >&2
        return 1
    done
}

# vm_unpack DEB INTO PATTERN...: copies the one regular file of the package
# that matches a pattern to INTO; fails if there is not exactly one. One
# pass through the package: tar complains of a pattern that matched
# nothing, so what counts is what it extracted.
vm_unpack() {
    local deb=$1 into=$2 dir found status=1
    shift 2
    [ -f "$deb" ] || return 1
    dir=$(mktemp -d "$(dirname "$into")/unpack.XXXXXX") || return 1
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$dir" --wildcards "$@" 2>/dev/null || true
    found=$(find "$dir" -type f)
    if [ -n "$found" ] && [ "$(echo "$found" | wc -l)" = 1 ] && mv "$found" "$into" && [ -s "$into" ]; then
        status=0
    fi
    rm -rf "$dir"
    return $status
}

# vm_assets_ready CACHE: the ready marker is there and so is every asset.
vm_assets_ready() {
    local asset
    [ -f "$1/$VM_READY" ] || return 1
    for asset in $VM_ASSETS; do
        [ -s "$1/$asset" ] || return 1
    done
}

# vm_pack DIR OUT [OWNERS]: DIR as a gzipped initramfs in OUT, its files in
# a fixed order; root's unless OWNERS is "keep" (a system's own tree).
vm_pack() {
    local owners=(-R 0:0)
    [ "${3-}" != keep ] || owners=()
    (cd "$1" && find . | sort | cpio -o -H newc "${owners[@]}" --quiet | gzip -1) >"$2" && [ -s "$2" ]
}

# vm_qemu SECONDS KERNEL INITRD APPEND CONSOLE [QEMU-OPTION...]: boots one of
# the kernels above, from the cache, with INITRD under full-system QEMU: no
# display, monitor or reboot, the console (the first serial port) on the
# file CONSOLE, the kernel's command line "console=ttyS0 panic=-1 quiet"
# and APPEND, with vm_accel's accelerator unless an option names one.
# Gives up after SECONDS; on failure shows the console's end.
vm_qemu() {
    local seconds=$1 kernel=$2 initrd=$3 append=$4 console=$5 qemu=qemu-system-x86_64 accel=()
    shift 5
    [ "$(vm_arch "$kernel")" != i386 ] || qemu=qemu-system-i386
    case " $* " in *" -accel "*) ;; *) accel=(-accel "$(vm_accel)") ;; esac
    timeout "$seconds" "$qemu" -nodefaults -no-user-config -display none -monitor none -no-reboot \
        "${accel[@]}" -serial "file:$console" "$@" -kernel "$(vm_cache_dir)/vmlinuz-$kernel" -initrd "$initrd" \
        -append "console=ttyS0 panic=-1 quiet $append" </dev/null ||
        { echo "qemu failed or timed out" >&2; tail -40 "$console" >&2; return 1; }
}

# vm_accel: kvm where a guest boots under KVM on this machine, else tcg
# (QEMU's software emulation); IOPORT_VM_ACCEL chooses instead. A /dev/kvm
# may be there and still fail every guest, so a busybox guest is booted
# under it once per kernel of this host (at most 20 seconds), and the answer
# is kept in the cache.
vm_accel() {
    local answer
    if [ -n "${IOPORT_VM_ACCEL-}" ]; then echo "$IOPORT_VM_ACCEL"; return; fi
    answer=$(vm_cache_dir)/accel-$(uname -r)
    if [ ! -s "$answer" ]; then
        vm_kvm_boots >"$answer.$$" && mv -f "$answer.$$" "$answer" || { rm -f "$answer.$$"; echo tcg; return; }
    fi
    cat "$answer"
}
vm_kvm_boots() {
    local work cache
    cache=$(vm_cache_dir)
    if [ ! -r /dev/kvm ] || [ ! -w /dev/kvm ] || [ ! -s "$cache/busybox-amd64" ]; then echo tcg; return; fi
    work=$(mktemp -d "${TMPDIR:-/tmp}/ioport-kvm.XXXXXX") || return 1
    mkdir "$work/root" "$work/root/bin" && cp "$cache/busybox-amd64" "$work/root/bin/busybox" &&
        printf '#!/bin/busybox sh\n/bin/busybox echo booted under kvm\n/bin/busybox poweroff -f\n' >"$work/root/init" &&
        chmod 755 "$work/root/init" "$work/root/bin/busybox" && vm_pack "$work/root" "$work/initrd.gz" || { rm -rf "$work"; return 1; }
    vm_qemu 20 debian13-amd64 "$work/initrd.gz" rdinit=/init "$work/console" -accel kvm -m 128M >/dev/null 2>&1
    if grep -q "^booted under kvm" "$work/console" 2>/dev/null; then echo kvm; else echo tcg; fi
    rm -rf "$work"
}

# fetch_vm_assets: leaves the files of VM_ASSETS in the cache.
fetch_vm_assets() { vm_once vm_assets_ready "fetching Debian's kernels and busybox" vm_fetch_all; }

vm_fetch_all() {
    local cache=$1 work=$2 mirror asset
    mirror=$(vm_debian_mirror) || return 1
    chmod 755 "$work" && mkdir "$work/new" || return 1
    local suite
    for suite in $(echo "$VM_KERNEL_LIST" | awk '!seen[$2]++ { print $2 }'); do
        # shellcheck disable=SC2046 # one NAME=ARCH:PACKAGE word per kernel
        vm_fetch_suite "$work" "$mirror" "$suite" \
            $(echo "$VM_KERNEL_LIST" | awk -v suite="$suite" '$2 == suite { print $1 "=" $3 ":" $4 }') \
            $([ "$suite" != "$VM_SUITE" ] || echo -- busybox-static:i386 busybox-static:amd64) || return 1
    done
    vm_unpack "$work/debs-$VM_SUITE"/busybox-static_*_i386.deb "$work/new/busybox-i386" './bin/busybox' &&
        vm_unpack "$work/debs-$VM_SUITE"/busybox-static_*_amd64.deb "$work/new/busybox-amd64" './bin/busybox' ||
        return 1
    # Into place only when every asset is there; the marker last of all.
    for asset in $VM_ASSETS; do
        [ -s "$work/new/$asset" ] || { echo "fetched, but $asset is missing" >&2; return 1; }
    done
    for asset in $VM_ASSETS; do
        mv "$work/new/$asset" "$cache/$asset" || return 1
    done
    (cd "$work" && ls debs-*/*.deb) >"$cache/$VM_READY.new" &&
        mv "$cache/$VM_READY.new" "$cache/$VM_READY"
}
