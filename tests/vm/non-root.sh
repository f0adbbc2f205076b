# SPDX-License-Identifier: ISC
# The README's non-root set-up: a system group ioport with the user in it;
# the executable in that group, mode 0750, with the one capability
# CAP_SYS_RAWIO, the steps `cmake --install` takes with IOPORT_ACCESS_GROUP
# (cmake/install-access.cmake). A member drives the ports; anyone else cannot even run it;
# without the capability, or under a parent's no_new_privs, a member gets
# the run-time error report. Both builds. A capability needs a filesystem
# with extended attributes: /usr/local/bin is a tmpfs.
. /guest-lib.sh
plan 26
# busybox has no groupadd, usermod or libcap's setcap (a dynamic executable):
# these do what those would, for the README's forms only.
groupadd() { [ "$*" = "--system ioport" ] && echo 'ioport:x:50:' >>/etc/group; }
usermod() { [ "$1 $2 $3" = "-a -G ioport" ] && sed -i "s/^ioport:x:50:\$/ioport:x:50:$4/" /etc/group; }
setcap() { [ "$1" = cap_sys_rawio=ep ] && set_capability "$2"; }
groupadd --system ioport
usermod -a -G ioport user
# As the member, under no_new_privs (set before su: su would take --nnp as
# its own option).
as_user_nnp() { setpriv --nnp su -s /bin/sh user -c 'exec "$0" "$@"' "$@"; }
mkdir -p /usr/local/bin
mount -t tmpfs -o mode=755 tmpfs /usr/local/bin
for dir in /bin /second; do
    digits=$(digits_of "$dir/ioport")
    tool=/usr/local/bin/ioport plain=/usr/local/bin/ioport-plain
    cp "$dir/ioport" /usr/local/bin/ioport
    chgrp ioport /usr/local/bin/ioport
    chmod 0750 /usr/local/bin/ioport
    setcap cap_sys_rawio=ep /usr/local/bin/ioport
    cp "$tool" "$plain" # a copy has no capability
    chgrp ioport "$plain"
    chmod 0750 "$plain"
    who="$dir/ioport, set up for group ioport"
    run as_user "$tool";        expect "$who: a member's probe is granted" 0
    run as_user "$tool" 888 77; expect "$who: a member writes port 888" 0
    run as_user "$tool" 888;    expect "$who: and reads it back" 77
    run as_user "$tool" 112 72 && run as_user "$tool" 113 19; expect "$who: a member writes CMOS cell 72" 0
    run as_user "$tool" 112 72 && run as_user "$tool" 113; expect "$who: and reads it back" 19
    run as_user "$tool" 888 256; expect "$who: a member's bad argument is named" 2 "$LargeByte"
    run as_other "$tool" 888 5
    [ "$status" -ne 0 ] && grep -q 'Permission denied' /tmp/err &&
        ok "$who: anyone else cannot run it (status $status, $(cat /tmp/err))" ||
        fail "$who: another user ran it: status $status, $(cat /tmp/err)"
    # A parent that set no_new_privs (a sandbox) stops file capabilities.
    run as_user_nnp "$tool";        expect "$who: under no_new_privs the probe is refused" 1
    run as_user_nnp "$tool" 888 5;  expect_report "$who: and a write too" 216
    run as_user "$plain" 888 5; expect_report "$who: a member without the capability is refused" 216
    run as_user "$plain";       expect "$who: and the probe says so" 1
    run ioport 888; expect "$who: no refused write reached port 888" 77
    run ioport 112 72 && run ioport 113; expect "$who: CMOS cell 72 as root" 19
    rm -f "$tool" "$plain"
done
summary
