#!/bin/sh
# SPDX-License-Identifier: ISC
# The grant ends where the administrator ends it: a descriptor a member
# holds on the program after an upgrade, the answer no or a removal; an
# upgrade from 1.3.0 decided by what it gave; an inheritable capability or
# inherited access never past the list; a hard-linked list; purge and
# install over a directory or a dangling link the administrator left; the
# examples' locks, which no other user can turn against root.
# Run it alone: ctest --preset tests -R 'package.debian12-system.grant$'
. /test/guest-lib.sh
plan 15
install_packages
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
usermod -a -G ioport member
# hold: a member's process opens the program on descriptor 8 and keeps it
# while the administrator acts; held: then it runs the file it holds
# through /proc/self/fd/8, to write 77 to port 888, and leaves its status
# in $got (called in this shell, whose child the process is, not in a
# command substitution, whose wait would not wait for it).
hold() {
    rm -f /tmp/go /tmp/held /tmp/holding
    runuser -u member -- sh -c 'exec 8</usr/bin/ioport && : >/tmp/holding
        while [ ! -e /tmp/go ]; do sleep 0.1; done; /proc/self/fd/8 888 77 2>/dev/null; echo $? >/tmp/held' &
    while [ ! -e /tmp/holding ]; do sleep 0.1; done
}
held() { : >/tmp/go; wait; got=$(cat /tmp/held); }
yes_install() {
    echo "ioport-byte ioport-byte/group-access boolean true" | debconf-set-selections &&
        apt-get install -y "$@" >/tmp/apt.log 2>&1
}
not_listed() { [ "$(head -n 1 /tmp/err)" = "ioport: port $1 is not in /etc/ioport/ports (ioport-why $1 tells what to do)" ]; }
old=/test/old/ioport-byte_1.3.0_amd64.deb

# A descriptor on the program outlives its name: what dpkg replaces or
# removes must have been disarmed first, or the member keeps the capability.
# Each case sets port 888 to 33 before the member's write of 77, and reads
# it after.
yes_install "$deb"
ioport 888 33
hold
check "a member holding the program open runs it through /proc/self/fd and writes the port" \
    'held && [ "$got" = 0 ] && [ "$(port888)" = 77 ]'
ioport 888 33
hold
check "after the answer no and an upgrade, the file a member holds reaches no port" \
    'echo "ioport-byte ioport-byte/group-access boolean false" | debconf-set-selections &&
     apt-get install -y $newer >/tmp/apt.log 2>&1 && held && [ -n "$got" ] && [ "$got" != 0 ] && [ "$(port888)" = 33 ]'
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
yes_install "$deb"
ioport 888 33
hold
check "after a removal, the file a member holds reaches no port" \
    'apt-get remove -y ioport-byte >/tmp/apt.log 2>&1 && held && [ -n "$got" ] && [ "$got" != 0 ] && [ "$(port888)" = 33 ]'
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
# A downgrade: 1.4.0's preinst disarms nothing, so this version's prerm must.
if [ -f /test/old/ioport-byte_1.4.0_amd64.deb ]; then
    yes_install "$deb"
    ioport 888 33
    hold
    check "after a downgrade to 1.4.0, the file a member holds reaches no port" \
        'apt-get install -y --allow-downgrades /test/old/ioport-byte_1.4.0_amd64.deb >/tmp/apt.log 2>&1 && held &&
         [ -n "$got" ] && [ "$got" != 0 ] && [ "$(port888)" = 33 ]'
    apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
else
    skip "a downgrade to 1.4.0: no 1.4.0 (a clone without its history)"
fi
if [ -f "$old" ]; then
    yes_install "$old"
    ioport 888 33
    hold
    check "after an upgrade from 1.3.0 with the answer no, the file a member holds reaches no port" \
        'echo "ioport-byte ioport-byte/group-access boolean false" | debconf-set-selections &&
         apt-get install -y "$deb" >/tmp/apt.log 2>&1 && held && [ -n "$got" ] && [ "$got" != 0 ] && [ "$(port888)" = 33 ]'
    apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
    # What 1.3.0 gave decides, not today's answer: with the answer no its
    # members had no port, so a yes given before the upgrade grants the
    # default list alone.
    echo "ioport-byte ioport-byte/group-access boolean false" | debconf-set-selections
    apt-get install -y "$old" >/tmp/apt.log 2>&1
    check "1.3.0 with the answer no, then yes and the upgrade: the default list, and CMOS refused" \
        'yes_install "$deb" && cmp -s /etc/ioport/ports /usr/share/ioport-byte/ports &&
         ! grep -q "keep every port" /tmp/apt.log && as member "ioport 888 5" &&
         { as member "ioport 112 15" 2>/tmp/err; [ $? = 216 ]; } && not_listed 112'
    apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
else
    skip "an upgrade from 1.3.0 with the answer no: no 1.3.0 (a clone without its history)"
    skip "1.3.0 with no, then yes and the upgrade: no 1.3.0"
fi

# Whatever the member held or inherited, the list binds its exec of the
# program, and a port it leaves out is never reached.
yes_install "$deb" "$builtin_deb"
check "a member holding CAP_SYS_RAWIO as inheritable (as pam_cap gives it) is bound by the list" \
    '[ "$(setpriv --reuid=member --regid=member --init-groups --inh-caps=+sys_rawio grep CapInh /proc/self/status)" = \
       "CapInh:	0000000000020000" ] &&
     { setpriv --reuid=member --regid=member --init-groups --inh-caps=+sys_rawio ioport 112 15 2>/tmp/err; [ $? = 216 ]; } &&
     not_listed 112'
# The serial port's scratch register (1023), which nothing else uses, is
# the witness: a copy without the capability is not bound, and writes it
# with the access the member inherited; the program itself must not.
ioport 1023 19
check "a member started with access to port 1023, the program refuses it: status 216, nothing written" \
    '/test/with_port 1023 setpriv --reuid=member --regid=member --init-groups sh -c \
         "cp /usr/bin/ioport /tmp/plain && /tmp/plain 1023 56" && [ "$(ioport 1023; echo $?)" = 56 ] &&
     { /test/with_port 1023 setpriv --reuid=member --regid=member --init-groups ioport 1023 57 2>/tmp/err; [ $? = 216 ]; } &&
     not_listed 1023 && grep -q "^Runtime error 216 at" /tmp/err && [ "$(ioport 1023; echo $?)" = 56 ]'
ln /etc/ioport/ports /etc/ioport/ports.old
check "a list with a second name (a hard link) grants a member nothing, and says why" \
    '{ as member "ioport 888 5" 2>/tmp/err; [ $? = 216 ]; } &&
     [ "$(head -n 1 /tmp/err)" = "ioport: /etc/ioport/ports: has more than one name (write a new list and rename it into place); no port is granted (ioport-why 888 tells what to do)" ]'
rm /etc/ioport/ports.old

# Purge and configure over what an administrator may leave: a directory in
# the list's place, a dangling link as /etc/ioport.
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

# The examples' locks: no other user can turn root's jobs against the
# system. A directory a member made where earlier versions locked, with a
# link to /etc/nologin and a FIFO, is theirs and left alone: the locks are
# made in /run, where only root makes names.
as member "mkdir /run/lock/ioport && ln -s /etc/nologin /run/lock/ioport/ioport-112.lock &&
    mkfifo /run/lock/ioport/ioport-888.lock"
rtc=/usr/share/doc/ioport-byte/examples/rtc-read lpt=/usr/share/doc/ioport-byte/examples/lpt-pins
check "a member's directory at the old lock path is left alone, the locks made root's in /run/ioport" \
    'yes_install "$deb" && [ "$(locks)" = "root:ioport 755" ] && [ -L /run/lock/ioport/ioport-112.lock ] &&
     [ -f /run/ioport/ioport-888.lock ] && [ ! -p /run/ioport/ioport-888.lock ]'
check "root's rtc-read and lpt-pins then make nothing and finish" \
    'timeout 60 $rtc >/dev/null && timeout 60 $lpt show >/dev/null && [ ! -e /etc/nologin ]'
as member "flock /run/ioport/ioport-112.lock sleep 6" &
sleep 2
check "and the lock keeps a member's job and root's apart" \
    '{ $rtc -w 1 2>/tmp/err; [ $? = 1 ]; } &&
     [ "$(cat /tmp/err)" = "rtc-read: port 112 is in use by another job (lock /run/ioport/ioport-112.lock)" ]'
wait
apt-get purge -y ioport-byte >/tmp/apt.log 2>&1
end_theme
