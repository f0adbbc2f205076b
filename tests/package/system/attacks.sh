#!/bin/sh
# SPDX-License-Identifier: ISC
# What a user and a careless administrator try against root's install
# (tests/package/attacks.sh, the table the RPM's check runs too), on the
# real system: the Debian package as apt installs it, then cmake --install
# from source as the README gives it.
# built from source with: -DIOPORT_ACCESS_GROUP=ioport
# Run it alone: ctest --preset tests -R 'package.debian12-system.attacks$'
. /test/guest-lib.sh
plan 19
install_packages
as_other() { runuser -u other -- sh -c "$1"; }
as_member() { runuser -u member -- sh -c "$1"; }
root='' group=ioport
. /test/attacks.sh

# The Debian package, non-root use switched on.
list=/etc/ioport/ports log=/tmp/apt.log
first_install() {
    apt-get purge -y ioport-byte ioport-byte-builtin >/dev/null 2>&1
    [ -z "${1-}" ] || sh -c "$1"
    echo "ioport-byte ioport-byte/group-access boolean true" | debconf-set-selections
    apt-get install -y "$deb" >"$log" 2>&1
    usermod -a -G ioport member
}
reinstall() { apt-get install -y --reinstall "$deb" >"$log" 2>&1; }
attacks
apt-get purge -y ioport-byte >/dev/null 2>&1

# The install from source, for the group ioport (a system group again).
groupadd --system ioport && usermod -a -G ioport member
cp -a /test/host/. /
tree=$(sed -n 1p /test/source-trees)
program=/usr/local/bin/ioport list=/usr/local/etc/ioport/ports log=/tmp/install.log
first_install() {
    rm -rf /usr/local/bin/ioport /usr/local/etc/ioport /run/ioport
    [ -z "${1-}" ] || sh -c "$1"
    cmake --install "$tree" >"$log" 2>&1
}
reinstall() { cmake --install "$tree" >"$log" 2>&1; }
attacks
end_theme
