#!/bin/sh
# SPDX-License-Identifier: ISC
# ioport-why's cause and remedy for each way a port is refused on a real
# system, and "usable" where it is not.
# Run it alone: ctest --preset tests -R 'package.debian12-system.why$'
. /test/guest-lib.sh
plan 15
install_packages
answer true >/tmp/reconfigure.log 2>&1
usermod -a -G ioport member
useradd --create-home late
why "a member, a listed port" member 0 "usable: ioport 888 works for you here" "ioport-why 888"
why "a member, the last port of a listed range" member 0 "usable: ioport 890 works for you here" "ioport-why 890"
why "a member, a port the list leaves out" member 1 "not usable: /etc/ioport/ports does not name port 112" "ioport-why 112"
chmod 0664 /etc/ioport/ports
why "a member, a list the group may write: ioport's own line" member 1 \
    "not usable: the port list grants nothing, and ioport says: ioport: /etc/ioport/ports: writable by group or others (write a new list and rename it into place); no port is granted" \
    "ioport-why"
chmod 0644 /etc/ioport/ports
why "a user not in the group" other 1 "not usable: you may not run /usr/bin/ioport (mode 750)" "ioport-why"
why "a member under no_new_privs" member 1 "not usable: this session runs with no_new_privs" "setpriv --no-new-privs ioport-why"
why "a member with a copy of the program" member 1 "not usable: /home/member/copy/ioport carries no capability" \
    "mkdir -p \$HOME/copy && cp /usr/bin/ioport \$HOME/copy/ && PATH=\$HOME/copy:\$PATH ioport-why"
why "a member in a user namespace of its own" member 1 "not usable: this session is in a user namespace" "unshare -Ur ioport-why"
why "root without CAP_SYS_RAWIO in its bounding set" root 1 \
    "not usable: CAP_SYS_RAWIO is not in this session's capability bounding set" "setpriv --bounding-set=-sys_rawio ioport-why"
# A copy that keeps the capability, on a filesystem mounted nosuid.
mkdir -p /mnt/nosuid && mount -t tmpfs -o nosuid tmpfs /mnt/nosuid && cp -a /usr/bin/ioport /mnt/nosuid/ &&
    setcap cap_sys_rawio=ep /mnt/nosuid/ioport
why "a member with a copy that keeps the capability on a nosuid mount" member 1 \
    "not usable: /mnt/nosuid/ioport lies on a filesystem mounted nosuid" "PATH=/mnt/nosuid:\$PATH ioport-why"
umount /mnt/nosuid
why "root" root 0 "usable: root's probe is granted" "ioport-why 112"
# Root's answer comes from the installed program, never from one that a
# directory early on PATH holds.
mkdir -p /tmp/early && printf '#!/bin/sh\n: >/tmp/early-ran\n' >/tmp/early/ioport && chmod 0755 /tmp/early/ioport
why "root with another ioport early on PATH" root 0 "usable: root's probe is granted" "PATH=/tmp/early:\$PATH ioport-why 112"
check "and that one never ran" '[ ! -e /tmp/early-ran ]'
# A session that began before the user joined the group keeps its groups.
rm -f /tmp/go
rm -f /tmp/why-late /tmp/why.status
runuser -u late -- sh -c 'while [ ! -e /tmp/go ]; do sleep 0.1; done; ioport-why >/tmp/why-late 2>&1; echo $? >/tmp/why.status' &
sleep 1
usermod -a -G ioport late
: >/tmp/go
wait
check "a member whose session began before they joined: status 1, log in again" \
    '[ "$(cat /tmp/why.status)" = 1 ] && grep -q "^not usable: you were added to the group ioport after this session began" /tmp/why-late ||
     { sed "s/^/# /" /tmp/why-late; false; }'
end_theme
