#!/bin/sh
# SPDX-License-Identifier: ISC
# The install: non-root use switched on and off with its debconf question,
# kept across an upgrade and a reinstall; an administrator's own
# statoverride respected (nothing changed under it, and one just like the
# package's told from it); nothing under /etc written but the group and the
# port list, which members are held to and which keeps the administrator's
# edits; the group's lock directory. A member prints a line with the
# installed lpt-print: the host reads it from QEMU's parallel port.
# the printer receives: Hello from a member of the group ioport.
# Run it alone: ctest --preset tests -R 'package.debian12-system.install$'
. /test/guest-lib.sh
. /test/examples.sh
install_packages
check "by default root:root 0755, no capability, no override" \
    '[ "$(mode)" = "root:root 755" ] && [ -z "$(caps)" ] && [ -z "$(override)" ]'
# The examples' locks, as their table names them.
locks_made=$(for port in $(example_locks /test/examples-table); do echo "ioport-$port.lock root:ioport 640"; done |
    LC_ALL=C.UTF-8 sort)
check "the install made the system group, the lock directory root:ioport 755 and the examples' locks root:ioport 640" \
    'directory=$(locks) made=$(cd /run/ioport && stat -c "%n %U:%G %a" * | LC_ALL=C.UTF-8 sort)
     getent group ioport >/dev/null && [ "$directory" = "root:ioport 755" ] && [ "$made" = "$locks_made" ]'
check "and wrote nothing else under /etc but the default port list, root's, 0644" \
    '[ "$(etc_changed | cut -d" " -f1-5)" = "> /etc/ioport/ports 644 root root" ] &&
     cmp -s /etc/ioport/ports /usr/share/ioport-byte/ports'
check "root has port access" 'ioport'
check "an ordinary user has none" 'as member ioport; [ $? = 1 ]'

etc_mark
check "the answer yes is taken" 'answer true >/tmp/reconfigure.log 2>&1'
check "and writes nothing under /etc" '[ -z "$(etc_changed)" ]'
usermod -a -G ioport member
check "root:ioport 0750 through dpkg-statoverride" \
    '[ "$(mode)" = "root:ioport 750" ] && [ "$(override)" = "root ioport 750 /usr/bin/ioport" ]'
check "with cap_sys_rawio=ep" '[ "$(caps)" = "cap_sys_rawio=ep" ]'
check "the examples' lock directory is root:ioport 755, at each boot too, with its locks" \
    '[ "$(locks)" = "root:ioport 755" ] && rm -r /run/ioport && systemd-tmpfiles --create &&
     [ "$(locks)" = "root:ioport 755" ] && [ "$(stat -c "%U:%G %a" /run/ioport/ioport-888.lock)" = "root:ioport 640" ]'
check "a member, logged in again, has port access" 'as member ioport'
check "to the ports the list names, not to CMOS" \
    'as member "ioport 112 15" 2>/tmp/err; [ $? = 216 ] &&
     [ "$(head -n 1 /tmp/err)" = "ioport: port 112 is not in /etc/ioport/ports (ioport-why 112 tells what to do)" ]'
printed=$(sed -n 's/^# the printer receives: //p' /test/run.sh)
check "a member prints a line with the installed lpt-print" \
    'as member "echo $printed | /usr/share/doc/ioport-byte/examples/lpt-print" 2>/tmp/err &&
     [ ! -s /tmp/err ] && [ "$(stat -c "%U:%G %a" /run/ioport/ioport-888.lock)" = "root:ioport 640" ]'
ioport 888 33
check "anyone else cannot even run it, and nothing is written" \
    '! as other "ioport 888 66" 2>/tmp/err && grep -q "Permission denied" /tmp/err && [ "$(port888)" = 33 ]'

echo "112-113 # CMOS, added by the administrator" >>/etc/ioport/ports
cp /etc/ioport/ports /tmp/ports.edited
check "an upgrade to a newer version goes through" 'apt-get install -y $newer >/tmp/apt.log 2>&1'
check "and keeps the group access, the capability and the administrator's list" \
    '[ "$(dpkg-query -W -f="\${Version}" ioport-byte)" = 99.0.0 ] &&
     [ "$(mode)" = "root:ioport 750" ] && [ "$(caps)" = "cap_sys_rawio=ep" ] && as member ioport &&
     cmp -s /tmp/ports.edited /etc/ioport/ports && as member "ioport 112 15"'
# An upgrade that fails after prerm disarmed the program (the new
# version's preinst fails): postinst's abort-upgrade sets it up again.
rm -rf /tmp/failing && dpkg-deb -R /test/new/ioport-byte_99.0.0_amd64.deb /tmp/failing &&
    sed -i 's/^Version: .*/Version: 99.0.1/' /tmp/failing/DEBIAN/control && printf '#!/bin/sh\nexit 1\n' >/tmp/failing/DEBIAN/preinst &&
    dpkg-deb --root-owner-group -b /tmp/failing /tmp/failing.deb >/dev/null
check "an upgrade that fails after prerm leaves the program as it was, the group's with the capability" \
    '! dpkg -i /tmp/failing.deb >/tmp/apt.log 2>&1 && [ "$(mode)" = "root:ioport 750" ] && [ "$(caps)" = "cap_sys_rawio=ep" ] &&
     as member ioport && [ "$(dpkg-query -W -f="\${Version} \${Status}" ioport-byte)" = "99.0.0 install ok installed" ]'
check "a reinstall and a reconfigure keep them too" \
    'apt-get install -y --reinstall $newer >/tmp/apt.log 2>&1 && [ "$(mode)" = "root:ioport 750" ] &&
     [ "$(caps)" = "cap_sys_rawio=ep" ] && as member ioport && answer true >/tmp/reconfigure.log 2>&1 &&
     cmp -s /tmp/ports.edited /etc/ioport/ports'

# An administrator's own choice: the group lp, mode 0710.
dpkg-statoverride --remove /usr/bin/ioport
dpkg-statoverride --update --add root lp 0710 /usr/bin/ioport
check "under an administrator's override the answer yes changes nothing, and says so" \
    'answer true >/tmp/reconfigure.log 2>&1 && grep -q "^ioport-byte: /usr/bin/ioport has an override of your own" /tmp/reconfigure.log &&
     [ "$(override)" = "root lp 710 /usr/bin/ioport" ] && [ "$(mode)" = "root:lp 710" ]'
check "nor does the answer no" \
    'answer false >/tmp/reconfigure.log 2>&1 && [ "$(override)" = "root lp 710 /usr/bin/ioport" ] && [ "$(mode)" = "root:lp 710" ]'
# A wide one, root:root 0755: the capability must never come with it.
setcap -r /usr/bin/ioport 2>/dev/null
dpkg-statoverride --remove /usr/bin/ioport
dpkg-statoverride --update --add root root 0755 /usr/bin/ioport
check "under a wide override of the administrator's, yes gives no capability" \
    'answer true >/tmp/reconfigure.log 2>&1 && [ "$(mode)" = "root:root 755" ] && [ -z "$(caps)" ]'
check "nor does a reinstall: a user in no group has no port access" \
    'apt-get install -y --reinstall $newer >/tmp/apt.log 2>&1 && [ "$(mode)" = "root:root 755" ] &&
     [ -z "$(caps)" ] && { as other ioport; [ $? = 1 ]; }'
# The same with the capability the administrator gave it: theirs, but said.
setcap cap_sys_rawio=ep /usr/bin/ioport
check "under a wide override with the capability, yes changes nothing and warns that every user may run it" \
    'answer true >/tmp/reconfigure.log 2>&1 &&
     grep -q "^ioport-byte: warning: /usr/bin/ioport carries CAP_SYS_RAWIO and every user may run it" /tmp/reconfigure.log &&
     [ "$(mode) $(caps)" = "root:root 755 cap_sys_rawio=ep" ]'
setcap -r /usr/bin/ioport
dpkg-statoverride --remove /usr/bin/ioport
# One just like the package's, set by the administrator: the package never
# takes it for its own, so neither no nor a purge removes it.
answer false >/tmp/reconfigure.log 2>&1
dpkg-statoverride --update --add root ioport 0750 /usr/bin/ioport
check "an administrator's own root:ioport 0750 override: yes says it is theirs, no keeps it" \
    'answer true >/tmp/reconfigure.log 2>&1 && grep -q "has an override of your own (root ioport 750)" /tmp/reconfigure.log &&
     answer false >/tmp/reconfigure.log 2>&1 && [ "$(override)" = "root ioport 750 /usr/bin/ioport" ]'
dpkg-statoverride --remove /usr/bin/ioport
answer true >/tmp/reconfigure.log 2>&1

etc_mark
check "the answer no takes the access back" 'answer false >/tmp/reconfigure.log 2>&1'
check "root:root 0755, no capability, no override, and nothing written under /etc" \
    '[ "$(mode)" = "root:root 755" ] && [ -z "$(caps)" ] && [ -z "$(override)" ] && [ -z "$(etc_changed)" ]'
check "the lock directory stays as it was: without access it opens no port" '[ "$(locks)" = "root:ioport 755" ]'
check "a member has no port access any more" 'as member ioport; [ $? = 1 ]'
check "and never by setuid" '[ ! -u /usr/bin/ioport ]'

# A filesystem without extended attributes refuses the capability: a
# setcap early on dpkg's PATH that fails as it would there.
printf '#!/bin/sh\necho "Failed to set capabilities on file: Operation not supported" >&2\nexit 1\n' \
    >/usr/local/sbin/setcap
chmod 755 /usr/local/sbin/setcap
answer true >/tmp/reconfigure.log 2>&1
check "where setcap fails, the answer yes says so and leaves the program root's" \
    'grep -q "^ioport-byte: setcap failed" /tmp/reconfigure.log && [ "$(mode)" = "root:root 755" ] &&
     [ -z "$(caps)" ] && [ -z "$(override)" ] && { as member ioport; [ $? = 1 ]; }'
rm /usr/local/sbin/setcap
end_theme
