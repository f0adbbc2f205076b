# SPDX-License-Identifier: ISC
# A real Debian system of VM_SUITE (systemd, dpkg, debconf, logins) to boot
# as an initramfs, made once with Debian's own mmdebstrap from the mirror,
# with i386 as a foreign architecture. autopkgtest is on it, to run the
# package's tests on the machine itself; piuparts too: the package's install
# and purge are judged there, in a chroot made from PIUPARTS_BASE (below),
# never on this host; cmake, to install from source as the README does;
# and what docs/recipes.md's blocks use, to run them there: auditd,
# docker.io, ansible-core, bash-builtins, util-linux-extra (hwclock) and
# strace (to count the processes a loop starts); sudo, for the playbook;
# apparmor, as Docker loads its profile where the kernel has AppArmor on.
# Docker is not started at boot: the recipes' theme starts it, set up for
# a system without kernel modules.
. "$(dirname "${BASH_SOURCE[0]}")/archive.sh"

DEBIAN_SYSTEM=debian$VM_RELEASE-system-7.cpio.gz
PIUPARTS_BASE=piuparts-base-1.tar.gz

fetch_debian_system() { vm_once vm_system_ready "making a Debian $VM_RELEASE system" vm_make_system; }
vm_system_ready() { [ -s "$1/$DEBIAN_SYSTEM" ] && [ -s "$1/$PIUPARTS_BASE" ]; }

vm_make_system() {
    local cache=$1 work=$2 mirror
    mirror=$(vm_debian_mirror) || return 1
    mmdebstrap --variant=minbase \
        --include=systemd-sysv,libcap2-bin,debconf,passwd,adduser,util-linux,piuparts,autopkgtest,dpkg-dev,apt-utils,auditd,cmake,docker.io,ansible-core,bash-builtins,util-linux-extra,strace,sudo,apparmor \
        --customize-hook='chroot "$1" systemctl disable -q docker.service docker.socket containerd.service' \
        --architectures=amd64,i386 "$VM_SUITE" "$work/system" \
        "deb [signed-by=$DEBIAN_KEYRING] $mirror $VM_SUITE main" &&
        vm_holds "$work/system" usr/lib/systemd/systemd usr/bin/dpkg usr/sbin/addgroup usr/sbin/setcap \
            usr/bin/autopkgtest usr/sbin/piuparts usr/sbin/auditctl usr/bin/cmake usr/bin/docker usr/sbin/dockerd \
            usr/bin/ansible-playbook usr/lib/bash/sleep usr/sbin/hwclock usr/bin/strace usr/bin/sudo usr/sbin/apparmor_parser || return 1
    # piuparts's chroot: the package's dependencies already in, and apt's
    # only source an empty directory of the chroot's own, as the VM is offline.
    # One already made stays as it is: a test may be reading it.
    if [ ! -s "$cache/$PIUPARTS_BASE" ]; then
        mmdebstrap --variant=minbase --include=adduser,libcap2-bin --architectures=amd64 \
            --customize-hook='mkdir "$1/offline" && : >"$1/offline/Packages" &&
                echo "deb [trusted=yes] file:/offline ./" >"$1/etc/apt/sources.list"' \
            "$VM_SUITE" "$work/piuparts-base.tar.gz" "deb [signed-by=$DEBIAN_KEYRING] $mirror $VM_SUITE main" &&
            vm_holds "$work/piuparts-base.tar.gz" usr/bin/dpkg usr/sbin/addgroup usr/sbin/setcap offline/Packages &&
            mv "$work/piuparts-base.tar.gz" "$cache/$PIUPARTS_BASE" || return 1
    fi
    # Other versions of the image stay: a tree of another version may be
    # booting one of them right now.
    vm_pack "$work/system" "$work/system.cpio.gz" keep || return 1
    mv "$work/system.cpio.gz" "$cache/$DEBIAN_SYSTEM"
}
