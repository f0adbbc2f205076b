#!/bin/sh
# SPDX-License-Identifier: ISC
# The README's install from source for non-root use (IOPORT_ACCESS_GROUP),
# done twice from an unchanged tree, and the README's older set-up by hand
# followed by a plain install: after every install the program is either
# root:GROUP 0750 with the capability, or without the capability at all;
# never executable by others while it carries it. Needs root (chown,
# setcap) and a scratch directory that holds extended attributes; the tool is
# never run. Usage: check-source-install.sh SOURCE-DIR
source=$1
[ "$(id -u)" = 0 ] || { echo "# skipped: chown and setcap need root"; exit 77; }
command -v setcap >/dev/null && command -v getcap >/dev/null || { echo "# skipped: no setcap"; exit 77; }
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
: >"$scratch/probe"
setcap cap_sys_rawio=ep "$scratch/probe" 2>/dev/null || { echo "# skipped: $scratch holds no capabilities"; exit 77; }
group=root
getent group adm >/dev/null && group=adm
. "$(dirname "$0")/../lib/tap.sh"
# Everything under a scratch root (DESTDIR), the lock directory in /run too.
root=$scratch/root
program=$root/usr/local/bin/ioport
program_state() { echo "$(stat -c '%U:%G %a' "$program") $(getcap "$program" | awk '{ print $2 }')"; }
install() { DESTDIR=$root cmake --install "$scratch/tree" --prefix /usr/local >"$scratch/log" 2>&1 || cat "$scratch/log"; }
never_open() { check "$1: never executable by others with the capability ($(program_state))" \
    'mode=$(stat -c 0%a "$program") caps=$(getcap "$program"); ! { [ $((mode & 1)) = 1 ] && [ -n "$caps" ]; }'; }

cmake -S "$source" -B "$scratch/tree" -DIOPORT_ACCESS_GROUP=$group >"$scratch/log" 2>&1 &&
    cmake --build "$scratch/tree" >>"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
list=$root/usr/local/etc/ioport/ports
# disarmed WHAT: the program file descriptor 8 still holds, whose name an
# install took away: no capability, and no execute bit but the owner's, so
# that whoever kept it open cannot run it through /proc/self/fd. (getcap
# skips what is not a regular file, as /proc/PID/fd/N is not; setcap -v
# reads the attribute through it.)
disarmed() {
    check "$1: the old file a descriptor still holds has no capability, nor execute bits for group or others" \
        'held=$(stat -L -c 0%a /proc/$$/fd/8) && ! setcap -v cap_sys_rawio=ep /proc/$$/fd/8 >/dev/null 2>&1 &&
         [ $((held & 011)) = 0 ]'
    exec 8<&-
}
# The examples' locks, as their table (examples/table) names them.
. "$(dirname "$0")/../lib/examples.sh"
ports=$(example_locks "$source/examples/table")
locks_made=$(for port in $ports; do echo "ioport-$port.lock root:$group 640"; done | LC_ALL=C.UTF-8 sort)
lines="d /run/ioport 0755 root $group -
$(for port in $ports; do echo "f /run/ioport/ioport-$port.lock 0640 root $group -"; done)"
for time in first second; do
    [ $time = first ] || exec 8<"$program"
    install
    [ $time = first ] || disarmed "the second install"
    check "install with IOPORT_ACCESS_GROUP=$group, $time time: root:$group 0750 with the capability" \
        'state=$(program_state); [ "$state" = "root:$group 750 cap_sys_rawio=ep" ]'
    never_open "the $time install"
    if [ $time = first ]; then
        check "and the default port list, root's, mode 0644" \
            'owner=$(stat -c "%U:%G %a" "$list"); cmp -s "$source/etc/ioport/ports" "$list" && [ "$owner" = "root:root 644" ]'
        echo "112-113" >>"$list"
    else
        check "and the administrator's edit of the list kept" 'last=$(tail -n 1 "$list"); [ "$last" = 112-113 ]'
    fi
    check "and the examples' lock directory root:$group 0755 with their locks root:$group 0640, now and at each boot" \
        'directory=$(stat -c "%U:%G %a" "$root/run/ioport")
         made=$(cd "$root/run/ioport" && stat -c "%n %U:%G %a" * | LC_ALL=C.UTF-8 sort)
         conf=$(cat "$root/usr/local/lib/tmpfiles.d/ioport.conf")
         [ "$directory" = "root:$group 755" ] && [ "$made" = "$locks_made" ] && [ "$conf" = "$lines" ]'
    # A lock directory of another user's, with a link in it, is removed
    # and made anew, never adopted.
    [ $time = second ] || { rm -rf "$root/run/ioport" && mkdir "$root/run/ioport" &&
        ln -s /etc/nologin "$root/run/ioport/ioport-112.lock" && chown -hR nobody "$root/run/ioport"; }
done

# The set-up done by hand on an install without a group, then the same
# install again: the capability goes with the mode that guarded it.
cmake -S "$source" -B "$scratch/tree" -DIOPORT_ACCESS_GROUP= >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
install
chgrp $group "$program" && chmod 0750 "$program" && setcap cap_sys_rawio=ep "$program"
exec 8<"$program"
install
disarmed "a plain install over a set-up by hand"
check "a plain install over a set-up by hand: root:root 0755 without the capability" \
    'state=$(program_state); [ "$state" = "root:root 755 " ]'
never_open "the plain install"

# A step after the program's own that fails (the lock directory cannot be
# made) leaves the program as the message says: no port access but root's.
cmake -S "$source" -B "$scratch/tree" -DIOPORT_ACCESS_GROUP=$group >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
rm -rf "$root/run" && : >"$root/run"
DESTDIR=$root cmake --install "$scratch/tree" --prefix /usr/local >"$scratch/log" 2>&1
status=$?
check "an install whose lock directory cannot be made fails, the program without the capability ($(program_state))" \
    'caps=$(getcap "$program"); [ $status != 0 ] && [ -z "$caps" ]'
finish
