# SPDX-License-Identifier: ISC
# What a user and a careless administrator try against root's install, one
# table for the three installers: the Debian package on the real system
# (system/attacks.sh), the RPM in an rpm --root tree (check-rpm.sh) and
# cmake --install from source (system/attacks.sh too). Whatever differs
# between them fails here. Sourced after tap.sh; the driver sets:
#   root     the tree the installer works in (empty: the system itself)
#   group    the access group; list, program: as the installer names them
#   log      the file its last run's messages went to
# and defines:
#   first_install [CMD]  everything the installer made taken away, CMD run
#                  (sh, as root), then an install
#   reinstall      an install over one in place (a reinstall, an upgrade)
#   other_sh CMD   CMD in sh, by a user in no group
#   member_sh CMD  the same by a member of $group
# then calls attacks. Every path here is the tree's as root sees it from
# outside: $root and the path in it. Each race runs the attacker's move in a bounded loop
# beside the installer, and is judged by what changed, never by the final
# state alone: root's files the attacker aimed at, the files made.
# The victims: a file only root may read, and /etc/nologin, which must not
# come to be. The links point at them as the installer sees them: for an
# rpm --root tree, inside it.
victim=$root/etc/ioport-victim nologin=$root/etc/nologin
to_victim=/etc/ioport-victim to_nologin=/etc/nologin
stop=/tmp/ioport-attack-running
locks=$root/run/ioport old=$root/run/lock/ioport

# race WHO MOVE COMMAND...: MOVE looped in sh by WHO (other_sh, member_sh
# or system) while COMMAND runs; the loop stops with it, or after 100000
# moves.
race() {
    who=$1 move=$2
    shift 2
    : >"$stop" && chmod 0644 "$stop"
    "$who" "n=0; while [ -e $stop ] && [ \$n -lt 100000 ]; do $move; n=\$((n + 1)); done" 2>/dev/null &
    "$@"
    rm -f "$stop"
    wait
}
system() { sh -c "$1"; }
# account COMMAND ARGUMENT...: useradd, groupadd and the like, in the tree.
account() { "$@" ${root:+--root "$root"}; }
victims_set() { rm -f "$nologin" && echo secret >"$victim" && chown 0:0 "$victim" && chmod 0600 "$victim"; }
victims_intact() {
    [ "$(stat -c '%u:%g %a' "$victim")" = "0:0 600" ] && [ "$(cat "$victim")" = secret ] && [ ! -e "$nologin" ]
}
# gid: the group's number in the tree (names are the host's to stat).
gid() { awk -F: -v g="$group" '$1 == g { print $3 }' "$root/etc/group"; }
# locks_made: the lock directory root's, 0755, holding only files of
# root's, each root:GROUP 0640 with one link.
locks_made() {
    [ "$(stat -c '%u:%g %a' "$locks")" = "0:$(gid) 755" ] && [ -n "$(ls "$locks")" ] &&
        [ -z "$(find "$locks" -mindepth 1 ! \( -type f -user 0 -group "$(gid)" -perm 0640 -links 1 \))" ]
}
# state: what the tree's program is, as "owner:group mode capability".
state() { echo "$(stat -c '%u:%g %a' "$root$program") $(getcap "$root$program" | sed 's/^[^ ]* *//')"; }
explain() { echo "# victim $(stat -c '%u:%g %a' "$victim" 2>&1), nologin $(ls "$nologin" 2>&1)"; sed 's/^/# log: /' "$log"; false; }

attacks() {
    mkdir -p "$root/run/lock" && chmod 1777 "$root/run/lock"
    first_install
    # 1. A user's own directory where earlier versions locked, with links to
    # root's files and a FIFO, renamed in and out of that name all along.
    victims_set
    other_sh "rm -rf $old $old.a && mkdir $old.a && ln -s $to_victim $old.a/ioport-112.lock &&
        ln -s $to_nologin $old.a/ioport-888.lock && mkfifo $old.a/ioport-66.lock"
    race other_sh "mv -T $old.a $old; mv -T $old $old.a" reinstall
    check "a user's directory flipped in and out of the old lock path: nothing followed, the locks made" \
        '[ -L "$old.a/ioport-112.lock" ] && victims_intact && locks_made || explain'
    other_sh "rm -rf $old $old.a"
    # 2. The old layout, root:GROUP 2775, holding a member's links.
    victims_set
    rm -rf "$old" && mkdir -m 2775 "$old" && chgrp "$(gid)" "$old"
    member_sh "ln -s $to_victim $old/ioport-112.lock && ln -s $to_nologin $old/ioport-888.lock"
    planted=$(find "$old" -type l | wc -l)
    reinstall
    check "the old layout (root:$group 2775) with a member's links: nothing followed" \
        '[ "$planted" = 2 ] && victims_intact && locks_made && [ ! -e "$old" ] || explain'
    # 3. A lock directory once open to the group, then chmod 0755 by the
    # administrator, its member's links still inside.
    victims_set
    chmod 2775 "$locks"
    member_sh "rm -f $locks/ioport-112.lock $locks/ioport-66.lock &&
        ln -s $to_victim $locks/ioport-112.lock && ln -s $to_nologin $locks/ioport-66.lock"
    chmod 0755 "$locks"
    planted=$(find "$locks" -type l | wc -l)
    reinstall
    check "a lock directory once group-writable, chmod 0755, a member's links in it: nothing followed, made anew" \
        '[ "$planted" = 2 ] && victims_intact && locks_made || explain'
    # 3b. One still open to the group: a member floods it with files, so
    # that root cannot empty it, and keeps a link among them.
    victims_set
    chmod 2775 "$locks"
    race member_sh ": >$locks/flood\$n 2>/dev/null; ln -s $to_victim $locks/ioport-66.lock 2>/dev/null" reinstall
    check "a lock directory the group may write, a member flooding it and keeping a link: nothing followed, made anew" \
        'victims_intact && locks_made || explain'
    rm -rf "$locks".old.*
    # 4. The list's directory writable by the group before the first
    # install: a member keeps links where the list is written.
    victims_set
    dir=$root${list%/*}
    race member_sh "for name in ports ports.dpkg-new ports.rpmtmp; do ln -s $to_victim $dir/\$name 2>/dev/null; done" \
        first_install "rm -rf $dir && mkdir -m 0775 $dir && chgrp $(gid) $dir"
    check "a list directory the group may write: no list made through a member's link, and said" \
        '[ -L "$dir/ports" ] && victims_intact && [ -z "$(find "$dir" -user 0 ! -type d)" ] &&
         grep -q "is not a directory of root.s alone" "$log" || explain'
    rm -rf "$dir"
    # 5. A group of that name that is not a system group, or is an
    # account's primary group: the program never carries the capability
    # where that group may run it, even midway through the installs.
    cp "$root/etc/login.defs" /tmp/ioport-login.defs
    while IFS='|' read -r what make; do
        { account userdel daemonuser; account userdel "$group"; account groupdel "$group"; } >/dev/null 2>&1
        eval "$make"
        made=$?
        : >/tmp/ioport-states
        race system "echo \"\$(stat -c '%g %a' $root$program) \$(getcap $root$program)\" >>/tmp/ioport-states" \
            reinstall
        check "a group $group $what: never the capability with the group's execute bit, root's alone after ($(state))" \
            '[ $made = 0 ] && [ "$(state)" = "0:0 755 " ] && ! grep -q "^$(gid) 7[157]0 .*cap_sys_rawio" /tmp/ioport-states ||
             explain'
    done <<'CASES'
that is a user's own|account useradd --user-group --no-create-home "$group"
of the system range that a daemon has as its primary group|account groupadd --system "$group" && account useradd --system --gid "$group" daemonuser
of the system range, the own group of a system user of that name|account useradd --system --user-group --no-create-home "$group"
at exactly GID_MIN (made 3000 here, a number no group has)|sed -i "s/^GID_MIN.*/GID_MIN 3000/" "$root/etc/login.defs" && account groupadd --gid 3000 "$group"
CASES
    cp /tmp/ioport-login.defs "$root/etc/login.defs"
    { account userdel daemonuser; account userdel "$group"; account groupdel "$group"; } >/dev/null 2>&1
}
