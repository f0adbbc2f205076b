#!/bin/sh
# SPDX-License-Identifier: ISC
# What a user and a careless administrator try against root's install
# (tests/package/attacks.sh, the table the RPM's check runs too), on the
# real system: the Debian package as apt installs it, then cmake --install
# from source as the README gives it; and the package's lock directory
# beside a member's at the old path, root's jobs apart from a member's.
# built from source with: -DIOPORT_ACCESS_GROUP=ioport
# Run it alone: ctest --preset tests -R 'package.debian12-system.attacks$'
. /test/guest-lib.sh
install_packages
other_sh() { runuser -u other -- sh -c "$1"; }
member_sh() { runuser -u member -- sh -c "$1"; }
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
# Before the table: a directory a member made where earlier versions
# locked, with a link to /etc/nologin and a FIFO, is theirs and left alone:
# the locks are made in /run, where only root makes names, and root's jobs
# go through them.
usermod -a -G ioport member
as member "mkdir /run/lock/ioport && ln -s /etc/nologin /run/lock/ioport/ioport-112.lock &&
    mkfifo /run/lock/ioport/ioport-888.lock"
rtc=/usr/share/doc/ioport-byte/examples/rtc-read lpt=/usr/share/doc/ioport-byte/examples/lpt-pins
check "a member's directory at the old lock path is left alone, the locks made root's in /run/ioport" \
    'reinstall && [ "$(locks)" = "root:ioport 755" ] && [ -L /run/lock/ioport/ioport-112.lock ] &&
     [ -f /run/ioport/ioport-888.lock ] && [ ! -p /run/ioport/ioport-888.lock ]'
check "root's rtc-read and lpt-pins then make nothing and finish" \
    'timeout 60 $rtc >/dev/null && timeout 60 $lpt show >/dev/null && [ ! -e /etc/nologin ]'
# The member holds 112's lock until told to let go (a file in /run, root's
# alone); root's job starts once the lock is seen held.
rm -f /run/ioport-test-release
as member "flock /run/ioport/ioport-112.lock sh -c \"while [ ! -e /run/ioport-test-release ]; do sleep 0.1; done\"" &
tries=0
until ! flock -n /run/ioport/ioport-112.lock true || [ $tries -ge 600 ]; do sleep 0.1; tries=$((tries + 1)); done
check "and the lock keeps a member's job and root's apart" \
    '{ $rtc -w 1 2>/tmp/err; [ $? = 1 ]; } &&
     [ "$(cat /tmp/err)" = "rtc-read: port 112 is in use by another job (lock /run/ioport/ioport-112.lock)" ]'
: >/run/ioport-test-release
wait
rm -rf /run/ioport-test-release /run/lock/ioport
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
