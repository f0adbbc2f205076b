#!/bin/sh
# SPDX-License-Identifier: ISC
# Inside a real Debian 12 system (systemd, dpkg, debconf, logins), as root:
# one theme of the Debian packages' tests, named in /test/theme, each on a
# system of its own that starts with this version installed with apt:
# - install: non-root use switched on and off with its debconf question,
#   kept across an upgrade and a reinstall, an administrator's own
#   statoverride respected (nothing changed under it, and one just like the
#   package's told from it), nothing under /etc written but the group and
#   the port list, which members are held to and which keeps the
#   administrator's edits, and the group's lock directory; a member prints a
#   line with the installed lpt-print (the host reads it from QEMU's
#   parallel port afterwards);
# - purge: remove and purge, which leave the group and never fail, also
#   under an administrator's override; a user's own group named ioport not
#   taken over; a fresh install with the answer given beforehand;
# - builtin: the bash builtin with the kernel's real ioperm;
# - upgrade: upgrades from 1.3.0 with each answer and under an
#   administrator's override, a list the administrator removed or put in
#   place first, the lock directory without systemd-tmpfiles, and the i386
#   executable's package on this amd64 system;
# - grant: the grant ends where the administrator ends it: a descriptor a
#   member holds on the program after an upgrade, the answer no or a
#   removal; an upgrade from 1.3.0 decided by what it gave; an inheritable
#   capability or inherited access never past the list; a hard-linked list;
#   purge and install over a directory or a dangling link the administrator
#   left; the examples' locks, which no other user can turn against root;
# - why: ioport-why's cause and remedy for each way a port is refused, and
#   "usable" where it is not;
# - autopkgtest: the package's own autopkgtest, run by autopkgtest here;
# - piuparts-no, piuparts-yes: piuparts with the question answered so.
# The packages are in /test: this version's (and its source package), a
# newer one in /test/new, 1.3.0 in /test/old.
. /test/tap.sh
# check NAME CONDITION, with the program's state after a failure.
# The seconds since boot after each, to see where a slow run spends them.
check() {
    if eval "$2"; then ok "$1"; else fail "$1"; state; fi
    echo "# at $(cut -d' ' -f1 /proc/uptime) s"
}
state() {
    echo "# $(stat -c '%U:%G %a' /usr/bin/ioport 2>&1) caps '$(getcap /usr/bin/ioport 2>&1)'" \
        "override '$(dpkg-statoverride --list /usr/bin/ioport)' group '$(getent group ioport)'"
    [ ! -s /tmp/err ] || sed 's/^/# err: /' /tmp/err
}
# as USER COMMAND: a login shell of USER, as a person gets one.
as() { runuser -l "$1" -c "$2"; }
answer() {
    echo "ioport-byte ioport-byte/group-access boolean $1" | debconf-set-selections &&
        DEBIAN_FRONTEND=noninteractive dpkg-reconfigure ioport-byte
}
mode() { stat -c '%U:%G %a' /usr/bin/ioport; }
caps() { getcap /usr/bin/ioport | sed 's/^[^ ]* //'; }
override() { dpkg-statoverride --list /usr/bin/ioport; }
port888() { dd if=/dev/port bs=1 skip=888 count=1 2>/dev/null | od -An -tu1 | tr -d ' '; }
locks() { stat -c "%U:%G %a" /run/lock/ioport; }
# What is under /etc, but the group files: the maintainer scripts may add
# the group there, and nothing else. etc_changed: what changed since the
# last etc_mark.
etc_state() {
    find /etc -xdev \( -type f -o -type l \) ! -name group ! -name gshadow ! -name group- ! -name gshadow- \
        -printf '%p %m %u %g %s %T@\n' | sort
}
etc_mark() { etc_state >/tmp/etc.before; }
etc_changed() { etc_state | diff /tmp/etc.before - | grep '^[<>]' | tee -a /tmp/err; }
deb=$(ls /test/ioport-byte_*_amd64.deb) builtin_deb=$(ls /test/ioport-byte-builtin_*_amd64.deb)
newer="/test/new/ioport-byte_99.0.0_amd64.deb /test/new/ioport-byte-builtin_99.0.0_amd64.deb"
export DEBIAN_FRONTEND=noninteractive

theme=$(cat /test/theme)
case $theme in
install) plan 30 ;;
purge) plan 15 ;;
builtin) plan 13 ;;
upgrade) plan 17 ;;
grant) plan 14 ;;
why) plan 11 ;;
autopkgtest) plan 3 ;;
piuparts-no | piuparts-yes) plan 2 ;;
*) echo "no such theme: $theme"; exit 1 ;;
esac
useradd --create-home member && useradd --create-home other
# This version in an archive of its own, as a user's apt would offer it.
# Only its list is fetched: the machine is offline.
mkdir /test/repo && cp "$deb" "$builtin_deb" /test/ioport-byte*_i386.deb /test/repo/ &&
    (cd /test/repo && apt-ftparchive packages . >Packages) &&
    echo "deb [trusted=yes] file:/test/repo ./" >/etc/apt/sources.list.d/test.list &&
    apt-get update -o Dir::Etc::SourceList=/dev/null >/dev/null 2>&1
etc_mark
check "apt-get installs both packages, offline" 'apt-get install -y "$deb" "$builtin_deb" >/tmp/apt.log 2>&1'

if [ $theme = install ]; then
check "by default root:root 0755, no capability, no override" \
    '[ "$(mode)" = "root:root 755" ] && [ -z "$(caps)" ] && [ -z "$(override)" ]'
check "the install made the system group, the lock directory root:ioport 755 and the examples' locks root:ioport 640" \
    'getent group ioport >/dev/null && [ "$(locks)" = "root:ioport 755" ] &&
     [ "$(cd /run/lock/ioport && stat -c "%n %U:%G %a" * | tr "\n" " ")" = "$(for p in 112 66 760 888; do
         printf "ioport-%s.lock root:ioport 640 " $p; done)" ]'
check "and wrote nothing else under /etc but the default port list, root's, 0644" \
    '[ "$(etc_changed | cut -d" " -f1-5)" = "> /etc/ioport/ports 644 root root" ] &&
     cmp -s /etc/ioport/ports /usr/share/ioport-byte/ports'
check "root has port access" 'ioport'
check "an ordinary user has none" 'as member ioport; [ $? = 1 ]'
fi

if [ $theme = builtin ]; then

# The bash builtin, as root: five writes and a read through the printer's
# data register (the host counts the writes in QEMU's record); then a child
# of the same shell, made unprivileged, is refused: the shell gave its
# access back, so the child inherits none.
builtin="enable -f /usr/lib/bash/ioport ioport"
check "the package holds the bash builtin" '[ -f /usr/lib/bash/ioport ]'
check "the builtin writes and reads back the data register" \
    'bash -c "$builtin && for n in 1 2 3 4 5; do ioport 888 165 || exit 1; done; ioport 888; [ \$? = 165 ]"'
check "after the builtin, an unprivileged child of that shell is refused" \
    'bash -c "$builtin && ioport 888 7 && setpriv --reuid=other --regid=other --clear-groups ioport 888" 2>/tmp/err;
     [ $? = 216 ] && grep -q "^Runtime error 216 at" /tmp/err'
check "after a builtin probe, an unprivileged child of that shell is refused" \
    'bash -c "$builtin && ioport && setpriv --reuid=other --regid=other --clear-groups ioport 888" 2>/tmp/err;
     [ $? = 216 ] && grep -q "^Runtime error 216 at" /tmp/err'
# A shell its parent started with access to port 888 keeps it: after the
# builtin's calls there, an unprivileged child still writes the port; and a
# user's shell with that grant reads and writes through the builtin.
check "a shell started with a grant keeps it through builtin calls, for its children too" \
    '/test/with_port 888 bash -c "$builtin && ioport 888 3 && ioport 888; [ \$? = 3 ] && ioport 888 4 && ioport &&
         setpriv --reuid=other --regid=other --clear-groups ioport 888 9" 2>/tmp/err && [ "$(port888)" = 9 ]'
check "a user's shell with a grant reads and writes through the builtin" \
    '[ "$(/test/with_port 888 setpriv --reuid=member --regid=member --clear-groups \
          bash -c "$builtin && ioport 888 5 && ioport 888; echo \$?" 2>/tmp/err)" = 5 ] && [ ! -s /tmp/err ]'
check "the builtin, as an ordinary user: 216 and the reason, the shell lives on" \
    '[ "$(as member "bash -c '\''$builtin; ioport 888 7; echo \$?'\''" 2>/tmp/err)" = 216 ] &&
     grep -q "^ioport: port 888: access refused (Operation not permitted)$" /tmp/err'

# What the builtin's shell lives through, with the kernel's real ioperm:
# three arguments write (the third ignored); refusals in a row as a user;
# a SIGSEGV the shell holds blocked and pending stays so; the probe answers
# right through a storm of trapped signals; and another loadable's grant is
# used and kept (an unprivileged child still reads the port), its give-back
# followed by asking again, never by a dead shell.
check "the builtin with three arguments writes the second, ignores the third" \
    'bash -c "$builtin && ioport 888 77 third" && [ "$(port888)" = 77 ]'
check "the builtin, as a user: five refusals in a row, 216 each, the shell lives on" \
    '[ "$(as member "bash -c '\''$builtin; for i in 1 2 3 4 5; do ioport 888 7; printf \"%s \" \$?; done; echo on'\''" \
          2>/tmp/err)" = "216 216 216 216 216 on" ] && [ "$(grep -c "access refused (Operation not permitted)" /tmp/err)" = 5 ]'
# The shell reads its own state, in one pass (mapfile: read alone seeks back
# after each line, and /proc makes the file anew at each seek): a child in
# a pipeline would see it with SIGCHLD blocked while bash waits.
check "a SIGSEGV the shell holds blocked and pending stays so through the builtin's calls" \
    '/test/with_signals 11 11 - bash -c "$builtin && ioport 888 8 && ioport 888; echo \$?
          mapfile -t lines </proc/\$\$/status
          for line in \"\${lines[@]}\"; do case \$line in SigPnd:*|ShdPnd:*|SigBlk:*) printf \"%s%s \" \$line;; esac
          done" >/tmp/err 2>&1
     [ "$(cat /tmp/err)" = "8
SigPnd:0000000000000400 ShdPnd:0000000000000000 SigBlk:0000000000000400 " ]'
check "300 probes as root under a storm of trapped USR1: every answer 0" \
    '[ "$(bash -c "$builtin; trap : USR1; (while kill -USR1 \$\$ 2>/dev/null; do :; done) & storm=\$!
          wrong=0; for i in \$(seq 300); do ioport || wrong=\$((wrong + 1)); done; kill \$storm; echo \$wrong")" = 0 ]'
check "another loadable's grant is used and kept, its give-back followed by asking again" \
    'bash -c "$builtin && enable -f /test/portgrant portgrant && portgrant 888 1 && ioport 888 11 &&
          setpriv --reuid=other --regid=other --clear-groups ioport 888; [ \$? = 11 ] || exit 1
          portgrant 888 0 && ioport 888 12 && ioport 888; [ \$? = 12 ] || exit 1
          setpriv --reuid=other --regid=other --clear-groups ioport 888; [ \$? = 216 ]" 2>/tmp/err'
fi

if [ $theme = install ]; then
etc_mark
check "the answer yes is taken" 'answer true >/tmp/reconfigure.log 2>&1'
check "and writes nothing under /etc" '[ -z "$(etc_changed)" ]'
usermod -a -G ioport member
check "root:ioport 0750 through dpkg-statoverride" \
    '[ "$(mode)" = "root:ioport 750" ] && [ "$(override)" = "root ioport 750 /usr/bin/ioport" ]'
check "with cap_sys_rawio=ep" '[ "$(caps)" = "cap_sys_rawio=ep" ]'
check "the examples' lock directory is root:ioport 755, at each boot too, with its locks" \
    '[ "$(locks)" = "root:ioport 755" ] && rm -r /run/lock/ioport && systemd-tmpfiles --create &&
     [ "$(locks)" = "root:ioport 755" ] && [ "$(stat -c "%U:%G %a" /run/lock/ioport/ioport-888.lock)" = "root:ioport 640" ]'
check "a member, logged in again, has port access" 'as member ioport'
check "to the ports the list names, not to CMOS" \
    'as member "ioport 112 15" 2>/tmp/err; [ $? = 216 ] &&
     [ "$(head -n 1 /tmp/err)" = "ioport: port 112 is not in /etc/ioport/ports" ]'
check "a member prints a line with the installed lpt-print" \
    'as member "echo Hello from a member of the group ioport. | /usr/share/doc/ioport-byte/examples/lpt-print" 2>/tmp/err &&
     [ ! -s /tmp/err ] && [ "$(stat -c "%U:%G %a" /run/lock/ioport/ioport-888.lock)" = "root:ioport 640" ]'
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
fi

if [ $theme = purge ]; then
answer true >/tmp/reconfigure.log 2>&1
etc_mark
check "remove goes through, and takes the tmpfiles.d file with it" \
    'apt-get remove -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1 && [ ! -e /usr/lib/tmpfiles.d/ioport-byte.conf ] &&
     [ ! -e /usr/lib/bash/ioport ]'
check "purge goes through" 'apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1'
check "and leaves no file, nor the lock directory, nor the package's state, nor the port list" \
    '[ ! -e /usr/bin/ioport ] && [ ! -e /usr/share/doc/ioport-byte ] && [ ! -e /run/lock/ioport ] &&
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
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
fi

if [ $theme = upgrade ]; then
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
# Upgrades from 1.3.0, whose ioport-byte held the builtin, through apt and
# the archive above, with each answer: the builtin comes with its own
# package (recommended), 1.3.0's override becomes the package's own, and the
# lock directory's line 1.3.0 wrote into /etc goes; with yes, members keep
# every port, as 1.3.0 gave them, and apt's log and NEWS.Debian say how to
# narrow the list.
# A clone without that history has no 1.3.0: the cases show as skipped.
for answer in true false; do
    if [ ! -f /test/old/ioport-byte_1.3.0_amd64.deb ]; then
        skip "upgrade from 1.3.0 with the answer $answer: no 1.3.0 (a clone without its history)"
        skip "and its second case"
        skip "and its third case"
        continue
    fi
    echo "ioport-byte ioport-byte/group-access boolean $answer" | debconf-set-selections
    apt-get install -y /test/old/ioport-byte_1.3.0_amd64.deb >/tmp/apt.log 2>&1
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

# An upgrade from 1.3.0 under an administrator's override naming the
# group: 1.3.0 wrote the lock directory's line into /etc there too; the
# upgrade takes it away, and after a purge nothing of the package's is left
# under /etc.
if [ -f /test/old/ioport-byte_1.3.0_amd64.deb ]; then
    etc_mark
    dpkg-statoverride --update --add root ioport 0710 /usr/bin/ioport
    echo "ioport-byte ioport-byte/group-access boolean false" | debconf-set-selections
    apt-get install -y /test/old/ioport-byte_1.3.0_amd64.deb >/tmp/apt.log 2>&1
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
else
    skip "1.3.0 under an administrator's override: no 1.3.0 (a clone without its history)"
    skip "and its second case"
    skip "and its third case"
fi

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
mv /usr/bin/systemd-tmpfiles /usr/bin/systemd-tmpfiles.away && rm -rf /run/lock/ioport
check "without systemd-tmpfiles, the install makes the lock directory root:ioport 755, and its locks" \
    'apt-get install -y "$deb" >/tmp/apt.log 2>&1 && [ "$(locks)" = "root:ioport 755" ] &&
     [ "$(stat -c "%U:%G %a" /run/lock/ioport/ioport-112.lock)" = "root:ioport 640" ]'
mv /usr/bin/systemd-tmpfiles.away /usr/bin/systemd-tmpfiles
apt-get purge -y ioport-byte >/tmp/apt.log 2>&1
fi

if [ $theme = grant ]; then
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
not_listed() { [ "$(head -n 1 /tmp/err)" = "ioport: port $1 is not in /etc/ioport/ports" ]; }
old=/test/old/ioport-byte_1.3.0_amd64.deb

# A descriptor on the program outlives its name: what dpkg replaces or
# removes must have been disarmed first, or the member keeps the capability.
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
hold
check "after a removal, the file a member holds reaches no port" \
    'apt-get remove -y ioport-byte >/tmp/apt.log 2>&1 && held && [ -n "$got" ] && [ "$got" != 0 ] && [ "$(port888)" = 33 ]'
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
if [ -f "$old" ]; then
    yes_install "$old"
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
     [ "$(head -n 1 /tmp/err)" = "ioport: /etc/ioport/ports: has more than one name (write a new list and rename it into place); no port is granted" ]'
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
    'yes_install "$deb" && grep -q "^ioport-byte: /etc/ioport is a symbolic link: /usr/bin/ioport reads no list through one" /tmp/apt.log &&
     { as member "ioport 888 5" 2>/tmp/err; [ $? = 216 ]; } &&
     [ "$(head -n 1 /tmp/err)" = "ioport: /etc/ioport/ports: /etc/ioport: a symbolic link; no port is granted" ]'
apt-get purge -y ioport-byte >/tmp/apt.log 2>&1
rm -f /etc/ioport

# The examples' locks: no other user can turn root's jobs against the
# system. A lock directory a member made before the install, with a link to
# /etc/nologin and a FIFO where root's jobs lock, is removed and made anew.
as member "mkdir /run/lock/ioport && ln -s /etc/nologin /run/lock/ioport/ioport-112.lock &&
    mkfifo /run/lock/ioport/ioport-888.lock"
rtc=/usr/share/doc/ioport-byte/examples/rtc-read lpt=/usr/share/doc/ioport-byte/examples/lpt-pins
check "a lock directory a member made first is not adopted: root's and the locks root's" \
    'yes_install "$deb" && [ "$(locks)" = "root:ioport 755" ] && [ ! -L /run/lock/ioport/ioport-112.lock ] &&
     [ -f /run/lock/ioport/ioport-888.lock ] && [ ! -p /run/lock/ioport/ioport-888.lock ]'
check "root's rtc-read and lpt-pins then make nothing and finish" \
    'timeout 60 $rtc >/dev/null && timeout 60 $lpt show >/dev/null && [ ! -e /etc/nologin ]'
as member "flock /run/lock/ioport/ioport-112.lock sleep 6" &
sleep 2
check "and the lock keeps a member's job and root's apart" \
    '{ $rtc -w 1 2>/tmp/err; [ $? = 1 ]; } &&
     [ "$(cat /tmp/err)" = "rtc-read: port 112 is in use by another job (lock /run/lock/ioport/ioport-112.lock)" ]'
wait
apt-get purge -y ioport-byte >/tmp/apt.log 2>&1
fi

if [ $theme = why ]; then
# ioport-why names the cause and what to do, for each way a port is
# refused on a real system, and "usable" where it is not.
answer true >/tmp/reconfigure.log 2>&1
usermod -a -G ioport member
useradd --create-home late
# why NAME USER STATUS CAUSE COMMAND...: USER's ioport-why, through
# COMMAND (a login shell's command line), ends with STATUS and its
# "usable:" or "not usable:" line begins with CAUSE.
why() {
    as "$2" "$5" >/tmp/why 2>&1
    status=$? want=$3 cause=$4
    check "$1: status $3, $4..." '[ $status = $want ] && grep -q "^$cause" /tmp/why || { sed "s/^/# /" /tmp/why; false; }'
}
why "a member, a listed port" member 0 "usable: ioport 888 works for you here" "ioport-why 888"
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
why "root" root 0 "usable: root's probe is granted" "ioport-why 112"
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

# docs/recipes.md's service, as a user would set it up: its unit as the
# document has it, a system user, the copy without the capability. It reads
# the status register with the capability the unit gives, unbound by the
# list; the parallel port's 889 never reads 216.
. /test/recipes.sh
recipe_block systemd-unit /test/recipes.md >/etc/systemd/system/lpt-status.service
useradd --system lpt
install -D -m 0755 /usr/bin/ioport /usr/local/lib/lpt/ioport
check "the recipe's systemd service reads the status register as its user, with the unit's capability" \
    'systemctl daemon-reload && systemctl start lpt-status &&
     journalctl -u lpt-status -o cat | grep -Eq "^status ([0-9]|[0-9][0-9]|1[0-9][0-9]|20[0-9]|21[0-57-9]|2[2-5][0-9])$" &&
     ! journalctl -u lpt-status -o cat | grep -q "Runtime error"' || journalctl -u lpt-status -o cat | sed 's/^/# /'
fi

if [ $theme = autopkgtest ]; then
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1

# The package's own autopkgtest, run by autopkgtest on this machine itself
# (its null runner): the machine is the VM, made for this run and thrown
# away after it, so the restrictions that ask for a machine of the tests'
# own hold, though autopkgtest cannot know it.
autopkgtest --ignore-restrictions=isolation-machine,breaks-testbed /test/ioport-byte_*.dsc "$deb" "$builtin_deb" \
    -- null >/tmp/autopkgtest.log 2>&1
status=$?
sed -n '/@@@@ summary/,+4p' /tmp/autopkgtest.log | sed 's/^/# /'
[ $status = 0 ] || tail -20 /tmp/autopkgtest.log | sed 's/^/# /'
check "autopkgtest runs the package's four tests, every one a pass (status $status)" \
    '[ $status = 0 ] && [ "$(sed -n "/@@@@ summary/,+4p" /tmp/autopkgtest.log | grep -c " PASS$")" = 4 ]'
check "and the packages purge after it" 'apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1'

fi

case $theme in piuparts-no) answers=false ;; piuparts-yes) answers=true ;; *) answers= ;; esac
if [ -n "$answers" ]; then
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
# piuparts: install and purge in a chroot of its own (the package's
# dependencies already in it, apt offline), nothing left behind. Its
# scripts answer the question before the install and check after it that
# the answer took effect. Its chroot is of this system's release.
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
for answer in $answers; do
    scripts=/tmp/piuparts-$answer
    mkdir -p "$scripts"
    if [ "$answer" = true ]; then expected="root:ioport 750 cap_sys_rawio=ep"; else expected="root:root 755 "; fi
    cat >"$scripts/pre_install_answer" <<EOF
#!/bin/sh
echo "ioport-byte ioport-byte/group-access boolean $answer" | debconf-set-selections
EOF
    cat >"$scripts/post_install_access" <<EOF
#!/bin/sh
state="\$(stat -c '%U:%G %a' /usr/bin/ioport) \$(getcap /usr/bin/ioport | sed 's/^[^ ]* //')"
[ "\$state" = "$expected" ] || { echo "ioport is \$state, not $expected"; exit 1; }
EOF
    chmod +x "$scripts"/*
    piuparts --basetgz /test/piuparts-base.tar.gz --keep-sources-list --no-eatmydata -d "$suite" \
        --scriptsdir "$scripts" -l "/tmp/piuparts-$answer.log" "$deb" "$builtin_deb" >/dev/null 2>&1
    status=$?
    [ $status = 0 ] || tail -25 "/tmp/piuparts-$answer.log" | sed 's/^/# /'
    check "piuparts: install and purge with the answer $answer, access as that answer says (status $status)" \
        '[ $status = 0 ] && grep -q "PASS: All tests." "/tmp/piuparts-$answer.log"'
done
fi
[ "$tap_failed" = 0 ] || { echo "# the last apt and reconfigure logs:"; sed 's/^/# /' /tmp/apt.log /tmp/reconfigure.log; }
echo "# $((tap_count - tap_failed)) passed, $tap_failed failed"
finish
