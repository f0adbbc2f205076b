# Debian's own kernels and busybox, fetched once and cached outside git, for
# booting the tool on real kernels under full-system QEMU.

VM_PACKAGES="qemu-system-x86 cpio gzip"

vm_cache_dir() {
    echo "${IOPORT_VM_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/ioport-vm}"
}

# The versioned kernel package a Debian meta-package points at.
vm_kernel_package() {
    apt-cache depends "$1" 2>/dev/null | awk '/Depends: linux-image-/ { print $2; exit }'
}

# fetch_vm_assets: leaves vmlinuz-i386, vmlinuz-amd64, busybox-i386 and
# busybox-amd64 in the cache directory.
fetch_vm_assets() {
    local cache
    cache=$(vm_cache_dir)
    [ -f "$cache/ready" ] && return 0
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "the VM tests need Debian's i386 packages; as root, run:" >&2
            echo "  dpkg --add-architecture i386 && apt-get update" >&2
            exit 1
        fi
        dpkg --add-architecture i386
        apt-get update -qq >&2
    fi
    local i386_kernel amd64_kernel attempt
    # Package lists may be missing or stale on a new machine: update once.
    for attempt in first second; do
        i386_kernel=$(vm_kernel_package linux-image-686:i386)
        amd64_kernel=$(vm_kernel_package linux-image-amd64)
        [ -n "$i386_kernel" ] && [ -n "$amd64_kernel" ] && break
        [ "$attempt" = first ] && [ "$(id -u)" -eq 0 ] && apt-get update -qq >&2
    done
    if [ -z "$i386_kernel" ] || [ -z "$amd64_kernel" ]; then
        echo "cannot find Debian's kernel packages (is 'apt-get update' needed?)" >&2
        exit 1
    fi
    local work
    work=$(mktemp -d "${TMPDIR:-/tmp}/ioport-vm-fetch.XXXXXX")
    (
        cd "$work"
        chmod 755 .
        echo "fetching $i386_kernel $amd64_kernel busybox-static" >&2
        apt-get download -q "$i386_kernel" "$amd64_kernel" busybox-static:i386 busybox-static:amd64 >&2
        local arch deb
        for arch in i386 amd64; do
            mkdir -p "root-$arch"
            for deb in linux-image-*_"$arch".deb busybox-static_*_"$arch".deb; do
                # Only the kernel image and busybox: the modules are not needed.
                dpkg-deb --fsys-tarfile "$deb" | tar -x -C "root-$arch" --wildcards './boot/vmlinuz-*' './bin/busybox' 2>/dev/null || true
            done
        done
        mkdir -p "$cache"
        cp root-i386/boot/vmlinuz-* "$cache/vmlinuz-i386"
        cp root-amd64/boot/vmlinuz-* "$cache/vmlinuz-amd64"
        cp root-i386/bin/busybox "$cache/busybox-i386"
        cp root-amd64/bin/busybox "$cache/busybox-amd64"
        echo "$i386_kernel $amd64_kernel" > "$cache/ready"
    )
    local status=$?
    rm -rf "$work"
    return $status
}
