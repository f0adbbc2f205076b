#!/bin/sh
# SPDX-License-Identifier: ISC
# docs/recipes.md's blocks on a real Debian system, each taken from the
# document as a user would paste it and judged by what it did: the
# playbook (before the package is in, so that it must make the group, the
# list and the capability itself), the set -e read, the pauses in bash
# (their processes counted), the systemd service, the container (Docker
# from Debian, its image from a local root filesystem), the audit rules,
# the /dev/port block and the clock. Root reads port 888 back through
# /dev/port to see what landed.
# Run it alone: ctest --preset tests -R 'package.debian12-system.recipes$'
. /test/guest-lib.sh
. /test/recipes.sh
mkdir /test/blocks
for name in ansible read-set-e bash-pauses systemd-unit container audit-rules audit-search dev-port clock; do
    recipe_block "$name" /test/recipes.md >"/test/blocks/$name"
    [ -s "/test/blocks/$name" ] || echo "# docs/recipes.md has no block \"recipe: $name\""
done

# The playbook, by ansible-playbook on this machine, with beside it the
# files it names (/test/lab: this tree's build, the source's list). A
# member then writes the port through the installed program.
mkdir /root/lab && cp /test/blocks/ansible /root/lab/playbook.yml && cp /test/lab/ioport /test/lab/ports /root/lab/
check "the playbook runs where no group, list or capability was" \
    '! getent group ioport >/dev/null &&
     (cd /root/lab && ansible-playbook -i lab, -c local playbook.yml) >/tmp/err 2>&1 && ! grep -q "failed=[1-9]" /tmp/err'
program=/usr/local/bin/ioport
check "it made the group, the list (root's alone) and the program with its capability" \
    'getent group ioport >/dev/null && [ "$(stat -c "%U:%G %a" /usr/local/etc/ioport/ports /usr/local/etc/ioport)" = "root:root 644
root:root 755" ] && cmp /test/lab/ports /usr/local/etc/ioport/ports &&
     [ "$(mode)" = "root:ioport 750" ] && [ "$(caps)" = cap_sys_rawio=ep ]'
useradd --create-home lab && usermod -a -G ioport lab
# put888 BYTE: root's write through /dev/port, of what port 888 holds
# before a case.
put888() { printf "\\$(printf %o "$1")" | dd of=/dev/port bs=1 seek=888 count=1 status=none; }
put888 0
check "a member writes port 888 through the installed program" \
    'as lab "/usr/local/bin/ioport 888 77" 2>/tmp/err && [ "$(port888)" = 77 ]'
# Out of the way of the package's program, which the rest uses.
rm -rf /usr/local/bin/ioport /usr/local/etc/ioport
program=/usr/bin/ioport

install_packages
answer true >/tmp/reconfigure.log 2>&1
usermod -a -G ioport member

# The set -e read, as a member: the status register's byte, as root reads it.
/usr/bin/ioport 889; byte=$?
check "the set -e read gives a member the status register's byte and goes on" \
    'out=$(as member "sh /test/blocks/read-set-e" 2>&1); [ $? = 0 ] && [ "$out" = "status register: $byte" ]'

# The pauses, as root, under strace: the eight writes land, and the loop
# starts no process (the one execve is bash's own).
put888 0
strace -f -e trace=process -o /tmp/pauses.trace bash /test/blocks/bash-pauses >/tmp/err 2>&1
check "the pauses in bash write up to the eighth byte, 128, and start no process" \
    '[ "$(port888)" = 128 ] && [ ! -s /tmp/err ] &&
     [ "$(grep -cE "(clone3?|v?fork|execve)\\(" /tmp/pauses.trace)" = 1 ] ||
     { grep -E "(clone3?|v?fork|execve)\\(" /tmp/pauses.trace | head -5 | sed "s/^/# /"; false; }'

# The service reads the status register with the capability the unit
# gives, unbound by the list: the parallel port's 889 never reads 216.
cp /test/blocks/systemd-unit /etc/systemd/system/lpt-status.service
useradd --system lpt
install -D -m 0755 /usr/bin/ioport /usr/local/lib/lpt/ioport
check "the recipe's systemd service reads the status register as its user, with the unit's capability" \
    'systemctl daemon-reload && systemctl start lpt-status &&
     journal=$(journalctl -u lpt-status -o cat) &&
     printf "%s\n" "$journal" | grep -Eq "^status ([0-9]|[0-9][0-9]|1[0-9][0-9]|20[0-9]|21[0-57-9]|2[2-5][0-9])$" &&
     ! printf "%s\n" "$journal" | grep -q "Runtime error"'

# The audit rules; then a member's call (64-bit, through the file capability) and root's call of
# the i386 build: one record each, of its width, naming its user.
dpkg-deb -x /test/ioport-byte_*_i386.deb /tmp/i386
check "auditd runs, and the recipe's rules go in" \
    'systemctl is-active -q auditd && sh /test/blocks/audit-rules && [ "$(auditctl -l | grep -c "key=ioport")" = 2 ]'
as member "ioport 888 5" && /tmp/i386/usr/bin/ioport 888 6
sleep 1
records=$(sh /test/blocks/audit-search 2>&1)
check "the record has the member's 64-bit ioperm" \
    'printf "%s\n" "$records" | grep "arch=x86_64 syscall=ioperm " | grep -q " uid=member " ||
     { { auditctl -s; tail -5 /var/log/audit/audit.log; } | sed "s/^/# audit: /"; false; }'
check "and root's from the i386 build, through the 32-bit entry" \
    'printf "%s\n" "$records" | grep "arch=i386 syscall=ioperm " | grep -q " uid=root "'
# Kept for the next boot: the two lines as a rules file, loaded by augenrules.
auditctl -D >/dev/null
sed 's/^auditctl //' /test/blocks/audit-rules >/etc/audit/rules.d/ioport.rules
check "the two lines without auditctl, in /etc/audit/rules.d, load with augenrules" \
    'augenrules --load >/tmp/err 2>&1 && [ "$(auditctl -l | grep -c "key=ioport")" = 2 ]'

# The container. This system has no kernel modules (so no overlay, bridge
# or netfilter) and its root is the initramfs, where pivot_root fails:
# dockerd is set up for that. Its copies of a Debian tree go to a file
# system of their own: on the root's (half the memory) they left so little
# that auditd stopped logging. Its image, debian:12, is imported from
# the minimal Debian 12 tree piuparts uses, whose apt has one empty local
# source, as the machine is offline. The recipe runs in a directory that
# holds the package; then a container without SYS_RAWIO, where root is
# refused with the package's answer, and then with group access on.
mkdir -p /etc/docker /etc/systemd/system/docker.service.d /root/pkg /var/lib/docker && cp "$deb" /root/pkg/
mount -t tmpfs -o size=1200m,mode=0710 docker /var/lib/docker
echo '{"storage-driver": "vfs", "bridge": "none", "iptables": false, "ip6tables": false}' >/etc/docker/daemon.json
printf '[Service]\nEnvironment=DOCKER_RAMDISK=true\n' >/etc/systemd/system/docker.service.d/initramfs.conf
check "dockerd runs, and imports debian:12 from a local root filesystem" \
    'systemctl daemon-reload && systemctl start docker >/tmp/err 2>&1 &&
     docker import /test/piuparts-base.tar.gz debian:12 >>/tmp/err 2>&1 ||
     { journalctl -u docker -o cat | tail -20 >>/tmp/err; false; }'
put888 0
(cd /root/pkg && sh /test/blocks/container) >/tmp/container 2>&1
sed 's/^/# container: /' /tmp/container | tail -5
check "root in the recipe's container writes port 888, and reads it back" \
    '[ "$(tail -n 1 /tmp/container)" = "port 888: 90" ] && [ "$(port888)" = 90 ]'
(cd /root/pkg && docker run --rm -v "$PWD":/pkg -w /pkg debian:12 sh -c '
    apt-get update >/dev/null && apt-get install -y ./ioport-byte_*.deb >/dev/null 2>&1
    ioport 888 91; echo "the package answer: $?"
    echo "ioport-byte ioport-byte/group-access boolean true" | debconf-set-selections &&
        dpkg-reconfigure -f noninteractive ioport-byte >/dev/null 2>&1
    ioport 888 92; echo "group access: $?"
    ioport-why 888; echo "ioport-why: $?"') >/tmp/container 2>&1
sed 's/^/# container without SYS_RAWIO: /' /tmp/container
check "without SYS_RAWIO, root in the container is refused: 216" \
    'grep -qx "the package answer: 216" /tmp/container && [ "$(port888)" = 90 ]'
check "and with group access on, the shell cannot start the program: 126" \
    'grep -qx "group access: 126" /tmp/container && [ "$(port888)" = 90 ]'
check "ioport-why there: not usable, status 1" \
    'grep -qx "ioport-why: 1" /tmp/container && grep -q "^not usable:" /tmp/container'
echo "# after the containers: $(df -k / /var/lib/docker | awk 'NR > 1 { printf "%s %s kB free of %s; ", $6, $4, $2 }')"
systemctl stop docker docker.socket containerd >/dev/null 2>&1

# /dev/port at the base the user sets (888 here): root writes 90 and reads
# it back; a user, or no base set, fails loudly, and nothing is written.
put888 0
check "the /dev/port block, as root with base=888: 90 written and read back" \
    'out=$(base=888 sh /test/blocks/dev-port 2>/tmp/err) && [ "$(echo $out)" = 90 ] && [ "$(port888)" = 90 ] && [ ! -s /tmp/err ]'
put888 0
check "as a user: a status other than 0, \"Permission denied\", nothing written" \
    '! as other "base=888 sh /test/blocks/dev-port" 2>/tmp/err >/dev/null && grep -q "Permission denied" /tmp/err && [ "$(port888)" = 0 ]'
check "without a base: a status other than 0, the line that asks for it, nothing written" \
    '! sh /test/blocks/dev-port 2>/tmp/err >/dev/null && grep -q "set base first" /tmp/err && [ "$(port888)" = 0 ]'

check "the clock block shows the clock" \
    'hwclock_out=$(sh /test/blocks/clock 2>/tmp/err) && printf "%s\n" "$hwclock_out" | grep -Eq "^20[0-9][0-9]-[01][0-9]-[0-3][0-9] "'
echo "# hwclock: $hwclock_out"
end_theme
