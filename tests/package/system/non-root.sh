#!/bin/sh
# SPDX-License-Identifier: ISC
# The README's non-root set-up from source, as an administrator makes it:
# a system group ioport with a member in it, then `cmake --install` of a
# tree configured with IOPORT_ACCESS_GROUP=ioport (the x86_64 build, then
# the i386 one over it). A member drives the ports the list names and no
# other; anyone else cannot even run it; without the capability, or under a
# parent's no_new_privs, a member gets the run-time error report. Root is
# not bound by the list; a user given the capability by its parent (as a
# service by its unit) is, through the file's capability, and not through a
# copy without it.
# built from source with: -DIOPORT_ACCESS_GROUP=ioport
# Run it alone: ctest --preset tests -R 'package.debian12-system.non-root$'
. /test/guest-lib.sh
. /test/expect.sh
useradd --create-home member && useradd --create-home other
groupadd --system ioport
usermod -a -G ioport member
# by_WHO COMMAND...: COMMAND (its words, no shell) run by the member, by
# another user, by the member under no_new_privs, and by the member holding
# CAP_SYS_RAWIO from its parent (as a service from its unit). (as USER
# COMMAND is a login shell's command line; member_sh in attacks.sh, sh's.)
by_member() { runuser -u member -- "$@"; }
by_other() { runuser -u other -- "$@"; }
by_member_nnp() { setpriv --nnp runuser -u member -- "$@"; }
by_service() { /test/with_capability "$(id -u member)" "$(getent group ioport | cut -d: -f3)" "$@"; }
program=/usr/local/bin/ioport plain=/usr/local/bin/ioport-plain
list=/usr/local/etc/ioport/ports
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
# The trees to install from, and the source files they name, where the host
# built them.
cp -a /test/host/. /
for tree in $(cat /test/source-trees); do
    check "cmake --install ${tree##*/}: root:ioport 0750 with cap_sys_rawio=ep" \
        'cmake --install "$tree" >/tmp/err 2>&1 && [ "$(mode)" = "root:ioport 750" ] && [ "$(caps)" = cap_sys_rawio=ep ]'
    # The first install puts the default in place; the second keeps it.
    check "and the default port list in place, root's, 0644" \
        '[ "$(stat -c "%U:%G %a" $list)" = "root:root 644" ] && cmp -s $list /usr/local/share/ioport-byte/ports'
    digits=$(digits_of "$program")
    cp "$program" "$plain" # a copy has no capability
    chgrp ioport "$plain"
    chmod 0750 "$plain"
    who="${tree##*/}, installed for group ioport"
    run "$program" 112 72 && run "$program" 113 19; expect "$who: root writes CMOS cell 72" 0
    run by_member "$program";        expect "$who: a member's probe is granted" 0
    run by_member "$program" 888 77; expect "$who: a member writes port 888" 0
    run by_member "$program" 888;    expect "$who: and reads it back" 77
    run by_member "$program" 890;    expect "$who: and reads port 890" "$("$program" 890; echo $?)"
    run by_member "$program" 112 0;  expect_refused "$who: the default list leaves CMOS out" \
                                    "ioport: port 112 is not in $list$(advice 112)"
    run by_member "$program" 891;    expect_refused "$who: and port 891" "ioport: port 891 is not in $list$(advice 891)"
    run by_member "$program" 888 256; expect "$who: a member's bad argument is named" 2 "$LargeByte"
    run by_member "$program" 112 256; expect "$who: before the list is read" 2 "$LargeByte"
    echo "112-113 # CMOS" >>"$list"
    run by_member "$program" 112 72 && run by_member "$program" 113; expect "$who: with 112-113 listed, a member reads CMOS cell 72" 19
    run by_member env PATH=/usr/local/bin:/usr/bin:/bin /usr/local/share/doc/ioport-byte/examples/cmos-dump
    [ "$status" = 0 ] && [ "$(grep -c . /tmp/out)" -ge 8 ] && [ ! -s /tmp/err ] &&
        ok "$who: and cmos-dump runs as the member" ||
        fail "$who: cmos-dump as the member: status $status, $(head -c 300 /tmp/err)"
    # Whatever is wrong with the list, a member gets nothing, the line says why.
    for case in "owned by a user|chown member $list|not owned by root" \
        "writable by the group|chmod 0664 $list|writable by group or others (write a new list and rename it into place)" \
        "with a bad line|echo 890-888 >>$list|$(($(wc -l </usr/local/share/ioport-byte/ports) + 2)): range reversed (FIRST above LAST)" \
        "missing|rm $list|does not exist"; do
        name=${case%%|*} rest=${case#*|}
        default_list && echo "112-113 # CMOS" >>"$list"
        eval "${rest%%|*}"
        why=${rest#*|}
        case $why in [0-9]*) line="ioport: $list:$why; no port is granted" ;;
        *) line="ioport: $list: $why; no port is granted" ;; esac
        run by_member "$program" 888 5; expect_refused "$who: a list $name grants a member nothing" "$line$(advice 888)"
        run by_member "$program";       expect "$who: and the probe says so" 1 "$line$(advice)"
        run "$program" 112 72 && run "$program" 113; expect "$who: root is not bound by it" 19
        run by_service "$program" 112 72
        expect_refused "$who: and a member whose parent gave it CAP_SYS_RAWIO is, through the file's capability" "$line$(advice 112)"
        run by_service "$plain" 888 6 && run by_service "$plain" 888
        expect "$who: but not through a copy without the file capability" 6
    done
    # Only a list that root alone could have put there grants anything. A
    # member who can write the list's directory links the list to a
    # root-owned file that reads as a list (every port); a link that root
    # made, and a directory above that a user owns, count the same.
    printf '0-1023\n' >/usr/local/wide
    for case in "a member's link in its group-writable directory|chgrp ioport ${list%/*}; chmod 0775 ${list%/*}; by_member sh -c 'rm -f $list; ln -s /usr/local/wide $list'|${list%/*}: writable by group or others (make it root's alone, then write a new list and rename it into place)" \
        "root's own link as the list|rm $list; ln -s /usr/local/wide $list|a symbolic link" \
        "a user's directory above it|chown member /usr/local/etc|/usr/local/etc: not owned by root"; do
        name=${case%%|*} rest=${case#*|}
        default_list
        eval "${rest%%|*}"
        line="ioport: $list: ${rest#*|}; no port is granted"
        run by_member "$program" 112 0; expect_refused "$who: $name grants a member nothing" "$line$(advice 112)"
        run "$program" 112 72 && run "$program" 113; expect "$who: root is not bound by it" 19
        rm -f "$list"
        chown root:root /usr/local/etc "${list%/*}" && chmod 0755 /usr/local/etc "${list%/*}"
    done
    rm /usr/local/wide
    default_list
    # A member who is root in a user namespace of its own is not bound by
    # the list, as its exec raised nothing there; the kernel grants ports
    # only to a capability held in the initial namespace, so it refuses.
    run "$program" 888 6
    run by_member unshare -Ur "$program" 888 9; expect_report "$who: a member as root of its own user namespace is refused" 216
    run "$program" 888; expect "$who: and port 888 was not touched" 6
    run by_other "$program" 888 5
    [ "$status" -ne 0 ] && grep -q 'Permission denied' /tmp/err &&
        ok "$who: anyone else cannot run it (status $status, $(cat /tmp/err))" ||
        fail "$who: another user ran it: status $status, $(cat /tmp/err)"
    # A parent that set no_new_privs (a sandbox) stops file capabilities.
    run by_member_nnp "$program";        expect "$who: under no_new_privs the probe is refused" 1
    run by_member_nnp "$program" 888 5;  expect_report "$who: and a write too" 216
    run by_member "$plain" 888 5; expect_report "$who: a member without the capability is refused" 216
    run by_member "$plain";       expect "$who: and the probe says so" 1
    run "$program" 888; expect "$who: no refused write reached port 888" 6
    rm -f "$plain"
done
end_theme
