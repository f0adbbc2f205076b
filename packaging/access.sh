# SPDX-License-Identifier: ISC
# The install policy, one source for the three installers: debian/rules
# writes it into each maintainer script at its "#IOPORT_ACCESS#" line, the
# RPM's scriptlets read it when the package is built, and cmake --install
# runs it. What it decides: whether the group may have the program, the
# program's disarming, its grant and its return to root alone, the port
# list's first making, and the examples' lock directory.
#
# The rule every function here keeps: root never creates, chowns, chmods,
# writes or renames through a name in a directory that anyone but root can
# write, or below one (a sticky one above is safe: there no one else may
# rename what root made). It makes names only in a directory of root's alone,
# by steps that fail rather than follow (a mkdir of a new name, a new file
# from mktemp renamed into place), and keeps nothing it did not make
# without first looking at every entry, in a directory no one else can
# change while it looks.

# Every variable a function here sets, but system_group's $gid, begins with
# access_: the scripts' own variables stay as they were.

# access_say TEXT...: a line on standard error, named by $access_name.
access_say() { echo "${access_name:-ioport-byte}: $*" >&2; }

# safe_above PATH: every directory above PATH is root's, and no one else
# may write it unless it is sticky (there no one else may rename what root
# made). Nothing above can then change what PATH names.
safe_above() {
    case $1 in /*) ;; *) return 1 ;; esac
    set -- "${1%/*}"
    while :; do
        set -- "${1:-/}"
        [ -n "$(find "$1" -maxdepth 0 -type d -user 0 \( -perm -1000 -o ! -perm -020 ! -perm -002 \) 2>/dev/null)" ] ||
            return 1
        [ "$1" != / ] || return 0
        set -- "${1%/*}"
    done
}

# root_alone DIR: DIR is a directory (no link) of root's that no one else
# may write, below directories as safe_above says: root may make names in it.
root_alone() {
    [ -n "$(find "$1" -maxdepth 0 -type d -user 0 ! -perm -020 ! -perm -002 2>/dev/null)" ] && safe_above "$1"
}

# make_dirs DIR: DIR, and every directory missing above it, each made only
# in a directory of root's alone, by a mkdir that fails where another has
# taken the name; 1 where one cannot be.
make_dirs() {
    [ -z "$1" ] || [ -e "$1" ] || [ -L "$1" ] ||
        { make_dirs "${1%/*}" && access_parent=${1%/*} && root_alone "${access_parent:-/}" && mkdir -m 0755 "$1"; }
}

# system_group GROUP: whether GROUP may be given the program: it exists, is
# a system group (below the users' GIDs, GID_MIN in /etc/login.defs) and is
# no account's primary group (a user named GROUP's own among them). A
# user's group of that name must not silently get the ports. Its GID, or
# "none", in $gid.
system_group() {
    gid=$(getent group "$1" | cut -d: -f3)
    access_first=$(sed -n 's/^GID_MIN[[:space:]]\{1,\}\([0-9]\{1,\}\).*/\1/p' /etc/login.defs 2>/dev/null)
    [ -n "$gid" ] || { gid=none; return 1; }
    # Counted, not asked: a tool missing in the pipe must not read as none.
    access_primary=$(getent passwd | cut -d: -f4 | grep -cx "$gid")
    [ "$gid" -lt "${access_first:-1000}" ] && [ "$access_primary" = 0 ]
}

# disarm PROGRAM: before an installer replaces or removes it. Whoever holds
# a descriptor on the file keeps it after its name is gone, and could still
# run it through /proc/self/fd: its capability goes (a chown clears it, where
# setcap may be missing) and every execute bit but root's. Only where its
# directory is root's alone: elsewhere another user could have put a link
# in its place (said; the install goes on).
disarm() {
    [ -e "$1" ] || [ -L "$1" ] || return 0
    if ! root_alone "${1%/*}"; then
        access_say "$1 not disarmed: ${1%/*} is not a directory of root's alone"
    elif [ -f "$1" ] && [ ! -L "$1" ]; then
        chmod go-x "$1" && chown root "$1"
    fi
}

# give PROGRAM GROUP: PROGRAM root:GROUP 0750 with CAP_SYS_RAWIO, the
# capability last (a chown clears it). 1, with the reason said, where its
# directory is not root's alone, setcap is missing, or a step fails; the
# caller then takes the program back to root's alone.
give() {
    if ! root_alone "${1%/*}"; then
        access_say "${1%/*} is not a directory of root's alone: another user could change what $1 names"
        return 1
    fi
    if ! command -v setcap >/dev/null; then
        access_say "setcap not found (package libcap2-bin)"
        return 1
    fi
    chown "root:$2" "$1" && chmod 0750 "$1" || return 1
    if ! access_why=$(setcap cap_sys_rawio=ep "$1" 2>&1); then
        access_say "setcap failed (${access_why:-no reason given}; does the filesystem hold extended attributes?)"
        return 1
    fi
}

# root_only PROGRAM: root:root 0755 without the capability, as the
# packages ship it.
root_only() {
    if root_alone "${1%/*}" && [ -f "$1" ] && [ ! -L "$1" ]; then
        if command -v setcap >/dev/null; then setcap -r "$1" 2>/dev/null || true; fi
        chown root:root "$1" && chmod 0755 "$1"
    fi
}

# make_list LIST DEFAULT [every]: the port list, where there is none yet: a
# copy of DEFAULT, or with "every" every port above it (an upgrade from a
# version without the list, whose members had them all). Written to a new
# file in the list's directory, then renamed into place, and only where
# that directory is root's alone: the program trusts no list elsewhere;
# DEFAULT read only as a file of root's in a directory of root's alone.
# 1, said, where either is not.
make_list() {
    if ! root_alone "${2%/*}" || [ -z "$(find "$2" -maxdepth 0 -type f -user 0 2>/dev/null)" ]; then
        access_say "$2 is not a file of root's in a directory of root's alone: no list made from it"
        return 1
    fi
    make_dirs "${1%/*}" 2>/dev/null
    if ! root_alone "${1%/*}"; then
        access_say "${1%/*} is not a directory of root's alone (a link, or writable by others): the program" \
            "reads no list there, so no one but root gets a port. Make it a directory of root's, writable" \
            "by root alone, with the list in it (a copy of $2)"
        return 1
    fi
    [ ! -e "$1" ] && [ ! -L "$1" ] || return 0
    access_new=$(mktemp "$1.XXXXXX") || return 1
    if [ "${3-}" = every ]; then
        cat >"$access_new" <<EOF
# Every port, kept on an upgrade from a version without this list, under
# which whoever could run the program could use them all: narrow it to
# what they need.
0-1023
EOF
    fi
    cat "$2" >>"$access_new" && chmod 0644 "$access_new" && mv -f "$access_new" "$1"
}

# make_locks CONF [ROOT]: the examples' lock directory and locks, as the
# tmpfiles.d file CONF's d and f lines say, under ROOT (a staged install's;
# empty for the system), now: at each boot systemd-tmpfiles makes them in
# an empty /run. A directory found in its place is kept only where root's
# alone and holding nothing but files of root's with one link each (the
# locks an earlier install or a job of root's made): a job that holds a
# lock there goes on holding it. Anything else (a directory another user
# could once write, with their links or FIFOs in it) is renamed aside and
# removed, nothing in it followed, and the directory made anew; nothing is
# made in one that is not root's alone. 1, said, where that cannot be.
make_locks() {
    access_locks=${2-}$(sed -n 's/^d \([^ ]*\) .*/\1/p' "$1")
    make_dirs "${access_locks%/*}" 2>/dev/null
    if ! root_alone "${access_locks%/*}"; then
        access_say "${access_locks%/*} is not a directory of root's alone: no lock directory made"
        return 1
    fi
    if [ -e "$access_locks" ] || [ -L "$access_locks" ]; then
        if ! root_alone "$access_locks" ||
            [ -n "$(find "$access_locks" -mindepth 1 -maxdepth 1 ! \( -type f -user 0 -links 1 \) -print)" ]; then
            access_say "$access_locks held what root did not make, or others could write it: removed, and made anew"
            # Renamed first: whatever another user still does in it, the
            # name is free for a directory of root's.
            access_stale=$(mktemp -d "$access_locks.old.XXXXXX") && mv "$access_locks" "$access_stale/" || return 1
            rm -rf "$access_stale" || access_say "$access_stale could not be removed whole: left, and no longer used"
        fi
    fi
    [ -e "$access_locks" ] || [ -L "$access_locks" ] || mkdir -m 0700 "$access_locks" || return 1
    root_alone "$access_locks" || return 1
    while read -r access_type access_path access_mode access_owner access_group _; do
        case $access_type in
        f)
            # Made open to root alone: no one outside the group may open
            # it, even before its mode is set.
            access_lock=${2-}$access_path
            { [ -e "$access_lock" ] || (umask 077 && : >"$access_lock"); } &&
                chown "$access_owner:$access_group" "$access_lock" && chmod "$access_mode" "$access_lock"
            ;;
        d) access_directory="$access_owner:$access_group $access_mode" ;;
        esac || return 1
    done <"$1"
    chown "${access_directory% *}" "$access_locks" && chmod "${access_directory#* }" "$access_locks" || return 1
    # A file of the same name in /etc/tmpfiles.d replaces CONF at each boot.
    access_override=${2-}/etc/tmpfiles.d/${1##*/}
    if [ -e "$access_override" ] && ! cmp -s "$access_override" "$1"; then
        access_say "$access_override replaces ${1#"${2-}"} at each boot: the lock directory is made as it says"
    fi
}

# drop_old_locks [ROOT]: the lock directory of earlier versions, in
# /run/lock, which is open to all: removed where it is root's (there,
# sticky, no one else can rename it), nothing in it followed; one that
# another user made is theirs, and left alone.
drop_old_locks() {
    access_old=${1-}/run/lock/ioport
    if [ -n "$(find "$access_old" -maxdepth 0 -type d -user 0 2>/dev/null)" ] && safe_above "$access_old"; then
        rm -rf "$access_old" || access_say "$access_old could not be removed whole: left, and no longer used"
    fi
    return 0
}
