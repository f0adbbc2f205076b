#!/bin/sh
# SPDX-License-Identifier: ISC
# Upgrades from 1.3.0 with each answer and under an administrator's
# override, decided by what 1.3.0 gave, and a descriptor a member holds on
# 1.3.0's program disarmed; a list the administrator removed or put in place
# first; the lock directory without systemd-tmpfiles; the i386 executable's
# package on this amd64 system.
# Run it alone: ctest --preset tests -R 'package.debian12-system.upgrade$'
. /test/guest-lib.sh
install_packages
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
# Upgrades from 1.3.0, whose ioport-byte held the builtin, through apt and
# the archive above, with each answer: the builtin comes with its own
# package (recommended), 1.3.0's override becomes the package's own, and the
# lock directory's line 1.3.0 wrote into /etc goes; with yes, members keep
# every port, as 1.3.0 gave them, and apt's log and NEWS.Debian say how to
# narrow the list.
# A clone without that history has no 1.3.0: the cases show as one skipped.
old=/test/old/ioport-byte_1.3.0_amd64.deb
if [ -f "$old" ]; then
    for answer in true false; do
        echo "ioport-byte ioport-byte/group-access boolean $answer" | debconf-set-selections
        apt-get install -y "$old" >/tmp/apt.log 2>&1
        # (dpkg then fails to configure 1.3.0 again, as Breaks says it must.)
        [ $answer = true ] || check "beside 1.3.0, dpkg unpacks the builtin's package only deconfiguring it (Breaks), then owns the file (Replaces)" \
            '! dpkg -i "$builtin_deb" >/tmp/apt.log 2>&1 && { dpkg --auto-deconfigure -i "$builtin_deb" >/tmp/apt.log 2>&1; true; } &&
             [ "$(dpkg-query -W -f="\${Status}" ioport-byte-builtin)" = "install ok installed" ] &&
             [ "$(dpkg -S /usr/lib/bash/ioport)" = "ioport-byte-builtin: /usr/lib/bash/ioport" ]'
        if [ $answer = true ]; then expected="root:ioport 750 cap_sys_rawio=ep yes"; else expected="root:root 755  no"; fi
        check "upgrade from 1.3.0 with the answer $answer: apt brings the builtin's package, the access stays" \
            '[ -f /usr/lib/bash/ioport ] && apt-get install -y ioport-byte >/tmp/apt.log 2>&1 &&
             [ "$(dpkg-query -W -f="\${Version} \${Status}" ioport-byte-builtin)" = "$(dpkg-deb -f "$deb" Version) install ok installed" ] &&
             [ "$(dpkg -S /usr/lib/bash/ioport)" = "ioport-byte-builtin: /usr/lib/bash/ioport" ] &&
             bash -c "enable -f /usr/lib/bash/ioport ioport" &&
             [ "$(mode) $(caps) $([ -e /var/lib/ioport-byte/statoverride ] && echo yes || echo no)" = "$expected" ] &&
             [ ! -e /etc/tmpfiles.d/ioport-byte.conf ]'
        if [ $answer = true ]; then
            check "and the list keeps every port for the members, and says so" \
                '[ "$(grep -v "^#" /etc/ioport/ports | head -n 1)" = 0-1023 ] &&
                 grep -q "^ioport-byte: members of the group ioport keep every port, as before" /tmp/apt.log &&
                 zgrep -q "^  list made on upgrade says 0-1023" /usr/share/doc/ioport-byte/NEWS.Debian.gz'
        else
            check "and the list is the default" 'cmp -s /etc/ioport/ports /usr/share/ioport-byte/ports'
        fi
        [ $answer = false ] || check "and after it a purge takes the override 1.3.0 set" \
            'apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1 && [ -z "$(override)" ]'
        apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
    done

    # An upgrade from 1.3.0 under an administrator's override naming the
    # group: 1.3.0 wrote the lock directory's line into /etc there too; the
    # upgrade takes it away, and after a purge nothing of the package's is left
    # under /etc.
    etc_mark
    dpkg-statoverride --update --add root ioport 0710 /usr/bin/ioport
    echo "ioport-byte ioport-byte/group-access boolean false" | debconf-set-selections
    apt-get install -y "$old" >/tmp/apt.log 2>&1
    check "under an administrator's root ioport 710, 1.3.0 wrote its tmpfiles.d line into /etc" \
        '[ -f /etc/tmpfiles.d/ioport-byte.conf ]'
    # Its program had no capability there (1.3.0 left it to the
    # administrator), so its users had no port: the default list, and no
    # word of every port.
    check "the upgrade takes it away, and gives the override's users the default list, as they had no port" \
        'apt-get install -y ioport-byte >/tmp/apt.log 2>&1 && [ ! -e /etc/tmpfiles.d/ioport-byte.conf ] &&
         cmp -s /etc/ioport/ports /usr/share/ioport-byte/ports && ! grep -q "every port" /tmp/apt.log &&
         [ "$(override)" = "root ioport 710 /usr/bin/ioport" ]'
    echo "d /run/lock/ioport 2775 root ioport -" >/etc/tmpfiles.d/ioport-byte.conf
    check "and a purge takes the line away too: nothing of the package's is left under /etc" \
        'apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1 && [ -z "$(etc_changed)" ]'
    dpkg-statoverride --remove /usr/bin/ioport

    # A descriptor a member holds on 1.3.0's program, its grant given with
    # yes: an upgrade with the answer no disarms it before the file goes.
    usermod -a -G ioport member
    apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
    yes_install "$old"
    ioport 888 33
    hold_program
    check "after an upgrade from 1.3.0 with the answer no, the file a member holds reaches no port" \
        'echo "ioport-byte ioport-byte/group-access boolean false" | debconf-set-selections &&
         apt-get install -y "$deb" >/tmp/apt.log 2>&1 && run_held && [ -n "$got" ] && [ "$got" != 0 ] && [ "$(port888)" = 33 ]'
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
    skip "the upgrades from 1.3.0: no 1.3.0 (a clone without its history)"
fi

# The i386 executable's package on this amd64 system, as Multi-Arch:
# foreign lets it in: a working ioport, and the builtin it recommends is
# the one amd64 bash loads, though the archive offers the i386 one too.
check "apt-get installs ioport-byte:i386 from the archive, which holds both builtins" \
    'apt-get install -y ioport-byte:i386 >/tmp/apt.log 2>&1 &&
     [ "$(ls /test/repo/ioport-byte-builtin_*_i386.deb | wc -l)" = 1 ]'
check "its ioport is 32-bit, and writes and reads back port 888" \
    '[ "$(dpkg-query -W -f="\${Architecture}" ioport-byte)" = i386 ] && ioport && ioport 888 42 && ioport 888; [ $? = 42 ]'
check "the builtin that came with it is amd64's, and bash loads it" \
    '[ "$(dpkg-query -W -f="\${Architecture} \${Status}" ioport-byte-builtin)" = "amd64 install ok installed" ] &&
     bash -c "enable -f /usr/lib/bash/ioport ioport && ioport 888; [ \$? = 42 ]"'
apt-get purge -y ioport-byte:i386 ioport-byte-builtin >/tmp/apt.log 2>&1

# The list is made once: one the administrator removed is not made again
# by a reconfigure or an upgrade, and one put in place before the first
# install is kept as it is.
apt-get install -y "$deb" "$builtin_deb" >/tmp/apt.log 2>&1
rm /etc/ioport/ports
check "a list the administrator removed is not made again by a reconfigure" \
    'answer true >/tmp/reconfigure.log 2>&1 && [ ! -e /etc/ioport/ports ]'
check "nor by an upgrade" 'apt-get install -y $newer >/tmp/apt.log 2>&1 && [ ! -e /etc/ioport/ports ]'
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
mkdir -p /etc/ioport && printf '888\n' >/etc/ioport/ports
check "a list put in place before the first install is kept as it was" \
    'apt-get install -y "$deb" >/tmp/apt.log 2>&1 && [ "$(cat /etc/ioport/ports)" = 888 ]'
apt-get purge -y ioport-byte >/tmp/apt.log 2>&1

# A system without systemd-tmpfiles (a container, another init): the
# install makes the lock directory itself.
mv /usr/bin/systemd-tmpfiles /usr/bin/systemd-tmpfiles.away && rm -rf /run/ioport
check "without systemd-tmpfiles, the install makes the lock directory root:ioport 755, and its locks" \
    'apt-get install -y "$deb" >/tmp/apt.log 2>&1 && [ "$(locks)" = "root:ioport 755" ] &&
     [ "$(stat -c "%U:%G %a" /run/ioport/ioport-112.lock)" = "root:ioport 640" ]'
mv /usr/bin/systemd-tmpfiles.away /usr/bin/systemd-tmpfiles
apt-get purge -y ioport-byte >/tmp/apt.log 2>&1
end_theme
