# SPDX-License-Identifier: ISC
# The README's non-root set-up: a system group ioport with the user in it;
# the executable in that group, mode 0750, with the one capability
# CAP_SYS_RAWIO, the steps `cmake --install` takes with IOPORT_ACCESS_GROUP
# (cmake/install-access.cmake), and the default port list it copies. A member
# drives the ports the list names and no other; anyone else cannot even run
# it; without the capability, or under a parent's no_new_privs, a member gets
# the run-time error report. Root is not bound by the list; a user given the
# capability by its parent (as a service by its unit) is, through the
# file's capability, and not through a copy without it. Both builds.
# A capability needs a filesystem with extended attributes: /usr/local/bin
# is a tmpfs.
. /guest-lib.sh
plan 90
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
# As the member, holding CAP_SYS_RAWIO from its parent.
as_service() { with_capability 1000 50 "$@"; }
list=/usr/local/etc/ioport/ports
mkdir -p /usr/local/bin "${list%/*}"
mount -t tmpfs -o mode=755 tmpfs /usr/local/bin
# default_list: the default port list in place, a new file (root's, 0644).
default_list() { rm -f "$list" && cp /usr/local/share/ioport-byte/ports "$list"; }
# expect_refused NAME LINE: the last run wrote LINE, then the report of
# run-time error 216. The member holds the capability, so a request for the
# port would have been granted: the refusal shows that none was made.
expect_refused() {
    if [ "$(sed -n 1p /tmp/err)" = "$2" ]; then
        sed -i 1d /tmp/err
        expect_report "$1" 216
    else
        fail "$1: status $status, stderr: $(cat /tmp/err)"
    fi
}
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
    default_list
    who="$dir/ioport, set up for group ioport"
    run ioport 112 72 && run ioport 113 19; expect "$who: root writes CMOS cell 72" 0
    run as_user "$tool";        expect "$who: a member's probe is granted" 0
    run as_user "$tool" 888 77; expect "$who: a member writes port 888" 0
    run as_user "$tool" 888;    expect "$who: and reads it back" 77
    run as_user "$tool" 890;    expect "$who: and reads port 890" "$(ioport 890; echo $?)"
    run as_user "$tool" 112 0;  expect_refused "$who: the default list leaves CMOS out" \
                                    "ioport: port 112 is not in $list"
    run as_user "$tool" 891;    expect_refused "$who: and port 891" "ioport: port 891 is not in $list"
    run as_user "$tool" 888 256; expect "$who: a member's bad argument is named" 2 "$LargeByte"
    run as_user "$tool" 112 256; expect "$who: before the list is read" 2 "$LargeByte"
    echo "112-113 # CMOS" >>"$list"
    run as_user "$tool" 112 72 && run as_user "$tool" 113; expect "$who: with 112-113 listed, a member reads CMOS cell 72" 19
    run as_user env PATH=/usr/local/bin:/bin /examples/cmos-dump
    [ "$status" = 0 ] && [ "$(grep -c . /tmp/out)" -ge 8 ] && [ ! -s /tmp/err ] &&
        ok "$who: and cmos-dump runs as the member" ||
        fail "$who: cmos-dump as the member: status $status, $(head -c 300 /tmp/err)"
    # Whatever is wrong with the list, a member gets nothing, the line says why.
    for case in "owned by a user|chown user $list|not owned by root" \
        "writable by the group|chmod 0664 $list|writable by group or others (write a new list and rename it into place)" \
        "with a bad line|echo 890-888 >>$list|$(($(wc -l </usr/local/share/ioport-byte/ports) + 2)): range reversed (FIRST above LAST)" \
        "missing|rm $list|does not exist"; do
        name=${case%%|*} rest=${case#*|}
        default_list && echo "112-113 # CMOS" >>"$list"
        eval "${rest%%|*}"
        why=${rest#*|}
        case $why in [0-9]*) line="ioport: $list:$why; no port is granted" ;;
        *) line="ioport: $list: $why; no port is granted" ;; esac
        run as_user "$tool" 888 5; expect_refused "$who: a list $name grants a member nothing" "$line"
        run as_user "$tool";       expect "$who: and the probe says so" 1 "$line"
        run "$tool" 112 72 && run "$tool" 113; expect "$who: root is not bound by it" 19
        run as_service "$tool" 112 72
        expect_refused "$who: and a member whose parent gave it CAP_SYS_RAWIO is, through the file's capability" "$line"
        run as_service "$plain" 888 6 && run as_service "$plain" 888
        expect "$who: but not through a copy without the file capability" 6
    done
    # Only a list that root alone could have put there grants anything. A
    # member who can write the list's directory links the list to a
    # root-owned file that reads as a list (every port); a link that root
    # made, and a directory above that a user owns, count the same.
    printf '0-1023\n' >/usr/local/wide
    for case in "a member's link in its group-writable directory|chgrp ioport ${list%/*}; chmod 0775 ${list%/*}; as_user sh -c 'rm -f $list; ln -s /usr/local/wide $list'|${list%/*}: writable by group or others (make it root's alone, then write a new list and rename it into place)" \
        "root's own link as the list|rm $list; ln -s /usr/local/wide $list|a symbolic link" \
        "a user's directory above it|chown user /usr/local/etc|/usr/local/etc: not owned by root"; do
        name=${case%%|*} rest=${case#*|}
        default_list
        eval "${rest%%|*}"
        line="ioport: $list: ${rest#*|}; no port is granted"
        run as_user "$tool" 112 0; expect_refused "$who: $name grants a member nothing" "$line"
        run "$tool" 112 72 && run "$tool" 113; expect "$who: root is not bound by it" 19
        rm -f "$list"
        chown root:root /usr/local/etc "${list%/*}" && chmod 0755 /usr/local/etc "${list%/*}"
    done
    rm /usr/local/wide
    default_list
    # A member who is root in a user namespace of its own is not bound by
    # the list, as its exec raised nothing there; the kernel grants ports
    # only to a capability held in the initial namespace, so it refuses.
    run ioport 888 6
    printf '#!/bin/sh\nexec unshare -Ur "$@"\n' >/tmp/in-namespace && chmod 755 /tmp/in-namespace # su takes options anywhere
    run as_user /tmp/in-namespace "$tool" 888 9; expect_report "$who: a member as root of its own user namespace is refused" 216
    run ioport 888; expect "$who: and port 888 was not touched" 6
    run as_other "$tool" 888 5
    [ "$status" -ne 0 ] && grep -q 'Permission denied' /tmp/err &&
        ok "$who: anyone else cannot run it (status $status, $(cat /tmp/err))" ||
        fail "$who: another user ran it: status $status, $(cat /tmp/err)"
    # A parent that set no_new_privs (a sandbox) stops file capabilities.
    run as_user_nnp "$tool";        expect "$who: under no_new_privs the probe is refused" 1
    run as_user_nnp "$tool" 888 5;  expect_report "$who: and a write too" 216
    run as_user "$plain" 888 5; expect_report "$who: a member without the capability is refused" 216
    run as_user "$plain";       expect "$who: and the probe says so" 1
    run ioport 888; expect "$who: no refused write reached port 888" 6
    rm -f "$tool" "$plain"
done
summary
