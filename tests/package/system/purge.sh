#!/bin/sh
# SPDX-License-Identifier: ISC
# Remove and purge, which leave the group and never fail, also under an
# administrator's override; a user's own group named ioport not taken
# over; a fresh install with the answer given beforehand; purge and install
# over a directory in the list's place or a dangling link as /etc/ioport.
# Run it alone: ctest --preset tests -R 'package.debian12-system.purge$'
. /test/guest-lib.sh
install_packages
answer true >/tmp/reconfigure.log 2>&1
etc_mark
check "remove goes through, and takes the tmpfiles.d file with it" \
    'apt-get remove -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1 && [ ! -e /usr/lib/tmpfiles.d/ioport-byte.conf ] &&
     [ ! -e /usr/lib/bash/ioport ]'
check "purge goes through" 'apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1'
check "and leaves no file, nor the lock directory, nor the package's state, nor the port list" \
    '[ ! -e /usr/bin/ioport ] && [ ! -e /usr/share/doc/ioport-byte ] && [ ! -e /run/ioport ] &&
     [ ! -e /var/lib/ioport-byte ] && [ "$(etc_changed | cut -d" " -f1-2)" = "< /etc/ioport/ports" ] &&
     [ ! -e /etc/ioport ]'
check "no override; the group stays, as system groups do" '[ -z "$(override)" ] && getent group ioport >/dev/null'
check "no debconf answer" '[ -z "$(debconf-show ioport-byte 2>&1 | tee /tmp/err)" ]'

# Purge under an administrator's override that names the group: it stays,
# and dpkg can still unpack packages afterwards.
apt-get install -y "$deb" >/tmp/apt.log 2>&1
dpkg-statoverride --update --add root ioport 0710 /usr/bin/ioport
check "purge under an administrator's override naming ioport keeps that override" \
    'apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1 && [ "$(override)" = "root ioport 710 /usr/bin/ioport" ]'
check "and a later install still unpacks" 'apt-get install -y "$deb" >/tmp/apt.log 2>&1'
dpkg-statoverride --remove /usr/bin/ioport

# ioport as a user's primary group.
useradd --gid ioport --no-create-home daemonuser
check "purge goes through while ioport is a user's primary group" \
    'apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1 && getent group ioport >/dev/null'
userdel daemonuser

# A user named ioport, with a private group ioport in the users' range.
groupdel ioport
useradd --create-home --user-group ioport
apt-get install -y "$deb" >/tmp/apt.log 2>&1
check "the answer yes leaves the program root's when ioport is a user's own group, and says why" \
    'answer true >/tmp/reconfigure.log 2>&1 && grep -q "^ioport-byte: the group ioport (GID [0-9]*) is not a system group" /tmp/reconfigure.log &&
     [ "$(mode)" = "root:root 755" ] && [ -z "$(caps)" ] && [ -z "$(override)" ]'
check "and a purge then goes through" 'apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1'
userdel --remove ioport 2>/dev/null
groupdel ioport 2>/dev/null

# A system user ioport with its own group: a system GID, but the user's.
useradd --system --user-group ioport
apt-get install -y "$deb" >/tmp/apt.log 2>&1
check "the answer yes leaves the program root's when ioport is a system user's own group" \
    'answer true >/tmp/reconfigure.log 2>&1 && grep -q "or is a user.s own" /tmp/reconfigure.log &&
     [ "$(mode)" = "root:root 755" ] && [ -z "$(caps)" ]'
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
userdel ioport 2>/dev/null
groupdel ioport 2>/dev/null

# The users' GIDs start at GID_MIN: a group ioport there is a user's, one
# just below it a system group.
cp /etc/login.defs /tmp/login.defs
sed -i '/^GID_MIN/d' /etc/login.defs && echo "GID_MIN 2000" >>/etc/login.defs
for gid in 2000 1999; do
    groupadd -g $gid ioport
    apt-get install -y "$deb" >/tmp/apt.log 2>&1
    answer true >/tmp/reconfigure.log 2>&1
    if [ $gid = 2000 ]; then expected="root:root 755"; else expected="root:ioport 750"; fi
    check "with GID_MIN 2000, a group ioport of GID $gid leaves the program $expected" '[ "$(mode)" = "$expected" ]'
    apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
    groupdel ioport
done
cp /tmp/login.defs /etc/login.defs

# A fresh install with the answer given beforehand: yes.
echo "ioport-byte ioport-byte/group-access boolean true" | debconf-set-selections
check "a fresh install with the answer yes: the program the group's, with the default port list" \
    'apt-get install -y "$deb" >/tmp/apt.log 2>&1 && [ "$(mode)" = "root:ioport 750" ] &&
     [ "$(caps)" = "cap_sys_rawio=ep" ] && cmp -s /etc/ioport/ports /usr/share/ioport-byte/ports'

# Purge and install over what an administrator may leave: a directory in
# the list's place, a dangling link as /etc/ioport.
usermod -a -G ioport member
rm /etc/ioport/ports && mkdir /etc/ioport/ports
check "purge with a directory in the list's place goes through, and says it is left" \
    'apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1 && [ -d /etc/ioport/ports ] &&
     grep -q "^ioport-byte: /etc/ioport/ports is a directory, not the package.s list: left as it is" /tmp/apt.log'
rm -r /etc/ioport
ln -s /nowhere /etc/ioport
check "an install over a dangling /etc/ioport link goes through, and says members get no port" \
    'yes_install "$deb" && grep -q "^ioport-byte: /etc/ioport is not a directory of root.s alone (a link, or writable by others): the program reads no list there" /tmp/apt.log &&
     { as member "ioport 888 5" 2>/tmp/err; [ $? = 216 ]; } &&
     [ "$(head -n 1 /tmp/err)" = "ioport: /etc/ioport/ports: /etc/ioport: a symbolic link; no port is granted (ioport-why 888 tells what to do)" ]'
apt-get purge -y ioport-byte >/tmp/apt.log 2>&1
rm -f /etc/ioport
end_theme
