#!/bin/sh
# SPDX-License-Identifier: ISC
# Upgrades from 1.4.0, the first version with the port list, never taken
# for one from before it: a plain upgrade with the answer no, and one under
# an administrator's override with yes, keep the list as it was and say
# nothing of every port; an administrator's own override just like the
# package's stays theirs through the upgrade and the answer no.
# Run it alone: ctest --preset tests -R 'package.debian12-system.upgrade-1.4$'
. /test/guest-lib.sh
install_packages
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
old=/test/old/ioport-byte_1.4.0_amd64.deb
# from_old ANSWER: 1.4.0 installed with the question answered so; its list
# kept aside in /tmp/ports.before.
from_old() {
    echo "ioport-byte ioport-byte/group-access boolean $1" | debconf-set-selections &&
        apt-get install -y --no-install-recommends "$old" >/tmp/apt.log 2>&1 &&
        cp /etc/ioport/ports /tmp/ports.before
}
if [ -f "$old" ]; then
    from_old false
    check "a plain upgrade from 1.4.0 with the answer no keeps its list, and says nothing of every port" \
        'apt-get install -y "$deb" >/tmp/apt.log 2>&1 && cmp -s /tmp/ports.before /etc/ioport/ports &&
         ! grep -q "every port" /tmp/apt.log && [ "$(mode)" = "root:root 755" ]'
    apt-get purge -y ioport-byte >/tmp/apt.log 2>&1

    # The administrator's own override, the same as the package's would be.
    from_old false
    dpkg-statoverride --update --add root ioport 0750 /usr/bin/ioport
    check "an administrator's root ioport 750 over 1.4.0 stays theirs through the upgrade and the answer no" \
        'apt-get install -y "$deb" >/tmp/apt.log 2>&1 && answer false >/tmp/reconfigure.log 2>&1 &&
         [ "$(override)" = "root ioport 750 /usr/bin/ioport" ]'
    dpkg-statoverride --remove /usr/bin/ioport
    apt-get purge -y ioport-byte >/tmp/apt.log 2>&1

    # Under an override of the administrator's with the answer yes: the
    # override's users had the list's ports under 1.4.0, and keep just those.
    dpkg-statoverride --update --add root lp 0710 /usr/bin/ioport
    from_old true
    check "an upgrade from 1.4.0 under an override with yes keeps its list and says nothing of every port" \
        'apt-get install -y "$deb" >/tmp/apt.log 2>&1 && cmp -s /tmp/ports.before /etc/ioport/ports &&
         ! grep -Eq "every port|now they have only" /tmp/apt.log && [ "$(override)" = "root lp 710 /usr/bin/ioport" ]'
    dpkg-statoverride --remove /usr/bin/ioport
    apt-get purge -y ioport-byte >/tmp/apt.log 2>&1

    # An upgrade that fails after this version's preinst disarmed 1.4.0's
    # program (another package owns a file that is new in this version):
    # postrm's abort-upgrade gives it back its mode and capability.
    from_old true
    mkdir -p /tmp/owner/DEBIAN /tmp/owner/usr/bin && : >/tmp/owner/usr/bin/ioport-why &&
        printf '%s\n' "Package: ioport-why-owner" "Version: 1" "Architecture: all" "Maintainer: test <test@example.org>" \
            "Description: owns a file of ioport-byte's" >/tmp/owner/DEBIAN/control &&
        dpkg-deb --root-owner-group -b /tmp/owner /tmp/owner.deb >/dev/null && dpkg -i /tmp/owner.deb >/tmp/apt.log 2>&1
    check "an upgrade from 1.4.0 that fails after preinst leaves its program as it was, the group's with the capability" \
        '! apt-get install -y "$deb" >/tmp/apt.log 2>&1 && [ "$(mode)" = "root:ioport 750" ] && [ "$(caps)" = cap_sys_rawio=ep ] &&
         [ "$(dpkg-query -W -f="\${Version} \${Status}" ioport-byte)" = "1.4.0 install ok installed" ]'
    dpkg --purge ioport-why-owner >/dev/null 2>&1
    apt-get purge -y ioport-byte >/tmp/apt.log 2>&1
else
    skip "the upgrades from 1.4.0: no 1.4.0 (a clone without its history)"
fi
end_theme
