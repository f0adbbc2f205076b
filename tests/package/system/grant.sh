#!/bin/sh
# SPDX-License-Identifier: ISC
# The grant ends where the administrator ends it: a descriptor a member
# holds on the program after an upgrade, the answer no, a removal or a
# downgrade reaches no port; and the list binds whatever the member held or
# inherited (an inheritable capability, inherited access), and a list with
# a second name grants nothing.
# Run it alone: ctest --preset tests -R 'package.debian12-system.grant$'
. /test/guest-lib.sh
install_packages
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
usermod -a -G ioport member

# A descriptor on the program outlives its name: what dpkg replaces or
# removes must have been disarmed first, or the member keeps the capability.
# Each case sets port 888 to 33 before the member's write of 77, and reads
# it after.
yes_install "$deb"
ioport 888 33
hold_program
check "a member holding the program open runs it through /proc/self/fd and writes the port" \
    'run_held && [ "$got" = 0 ] && [ "$(port888)" = 77 ]'
ioport 888 33
hold_program
check "after the answer no and an upgrade, the file a member holds reaches no port" \
    'echo "ioport-byte ioport-byte/group-access boolean false" | debconf-set-selections &&
     apt-get install -y $newer >/tmp/apt.log 2>&1 && run_held && [ -n "$got" ] && [ "$got" != 0 ] && [ "$(port888)" = 33 ]'
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
yes_install "$deb"
ioport 888 33
hold_program
check "after a removal, the file a member holds reaches no port" \
    'apt-get remove -y ioport-byte >/tmp/apt.log 2>&1 && run_held && [ -n "$got" ] && [ "$got" != 0 ] && [ "$(port888)" = 33 ]'
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
# A downgrade: 1.4.0's preinst disarms nothing, so this version's prerm must.
if [ -f /test/old/ioport-byte_1.4.0_amd64.deb ]; then
    yes_install "$deb"
    ioport 888 33
    hold_program
    check "after a downgrade to 1.4.0, the file a member holds reaches no port" \
        'apt-get install -y --allow-downgrades /test/old/ioport-byte_1.4.0_amd64.deb >/tmp/apt.log 2>&1 && run_held &&
         [ -n "$got" ] && [ "$got" != 0 ] && [ "$(port888)" = 33 ]'
    apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
else
    skip "a downgrade to 1.4.0: no 1.4.0 (a clone without its history)"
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
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
end_theme
