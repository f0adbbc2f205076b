#!/bin/sh
# SPDX-License-Identifier: ISC
# The examples' locks as root's jobs meet them, under one shell: whatever
# another user left where a job locks (a directory made first, a link, a
# FIFO, a file of theirs, the old group-writable layout), the job opens,
# creates and follows nothing of it, and ends with a line; where the shared
# directory is missing, the lock is in root's own directory, never in the
# shared $TMPDIR nor in one the environment names; a user outside the
# locks' group is told whose they are.
# In host-lib's mount namespace, with a tmpfs over /run, so that the host's
# is never touched; nobody stands in for the other user, and nogroup for
# the locks' group (the group ioport of the packages).
# Usage: check-locks.sh EXAMPLES-DIR SHELL (as root; skipped otherwise)
if [ "$(id -u)" != 0 ] || ! getent group nogroup >/dev/null; then
    echo "# skipped: needs root, and a group nogroup"
    exit 77
fi
. "$(dirname "$0")/host-lib.sh"
shell=$2
# (Scratch paths are named through $run, so that no path of the test's
# reads as another lock directory.)
run=/run dir=$lock_directory lock=$lock_directory/ioport-112.lock
victim=$run/victim
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
# job: cmos-dump (lock 112) as root under a time limit, as example runs it:
# $status, $FAKE/out and $FAKE/err.
job() {
    timeout 20 $shell "$examples/cmos-dump" >"$FAKE/out" 2>"$FAKE/err"
    status=$?
}
# explain: what the last job gave, after a failed check (false).
explain() { echo "# status $status, stderr: $(cat "$FAKE/err")"; false; }
# The directory as the packages make it: root:nogroup 0755.
shared() { mkdir -m 0755 "$dir" && chgrp nogroup "$dir"; }
untrusted="cmos-dump: $dir is not root's alone (another user may have made it, or it is a link): no lock there can be trusted; ask the administrator to remove it and reinstall"
not_roots="cmos-dump: the lock $lock is not a file of root's: no job opens it; ask the administrator to remove it"

# name|what another user or an old install left|the job's line (empty: none)
while IFS='|' read -r name setup line; do
    fresh
    chmod 0755 $run && rm -rf "${dir:?}" "$victim" $run/real
    eval "$setup"
    job
    want=0 && [ -z "$line" ] || want=1
    check "$name: status $want, nothing made or touched" \
        '[ "$status" = "$want" ] && [ "$(cat "$FAKE/err")" = "$line" ] && [ ! -e "$victim" ] &&
         { [ -z "$line" ] || [ ! -s "$FAKE/log" ]; } || explain'
done <<CASES
the directory as the packages make it, with the lock|shared && : >$lock && chgrp nogroup $lock && chmod 0640 $lock|
a directory another user made, a link in it|mkdir $dir && ln -s $victim $lock && chown -hR nobody $dir|$untrusted
a directory another user made, a FIFO in it|mkdir $dir && mkfifo $lock && chown -hR nobody $dir|$untrusted
the old layout, group-writable (root:nogroup 2775)|mkdir -m 2775 $dir && chgrp nogroup $dir|$untrusted
a link to a directory of root's|mkdir -m 0755 $run/real && ln -s $run/real $dir|$untrusted
root's directory below one that others may write|shared && : >$lock && chgrp nogroup $lock && chmod 0640 $lock && chmod 0777 $run|$untrusted
a link in root's directory, left from before|shared && ln -s $victim $lock|$not_roots
a FIFO in root's directory, left from before|shared && mkfifo -m 0644 $lock|$not_roots
another user's file in root's directory|shared && : >$lock && chown nobody $lock|$not_roots
CASES
chmod 0755 $run

# Root's job makes a missing lock in the shared directory, root:GROUP 0640
# whatever its umask: a member's job opens it, no one else's.
fresh
rm -rf "${dir:?}" && shared
(umask 077 && job)
check "a lock root's job makes is root:nogroup 0640 whatever the umask" \
    '[ "$(stat -c "%U:%G %a" "$lock" 2>&1)" = "root:nogroup 640" ] && [ ! -s "$FAKE/err" ]'
# The test's files open to nobody, for its job.
: >"$FAKE/log" && chmod -R a+rwX "$FAKE" && chmod 0700 "$locks"
if as_nobody test -x "$examples/cmos-dump" -a -x "$here/ioport"; then
    setpriv --reuid=nobody --regid=12345 --clear-groups env XDG_RUNTIME_DIR= \
        $shell "$examples/cmos-dump" >"$FAKE/out" 2>"$FAKE/err"
    status=$?
    check "a user outside the locks' group is told whose the lock is, and no port is touched" \
        '[ $status = 1 ] && [ ! -s "$FAKE/log" ] && [ "$(cat "$FAKE/err")" = \
         "cmos-dump: cannot open the lock $lock: it belongs to the group nogroup; only root and its members may run cmos-dump" ] || explain'
else
    skip "a user outside the locks' group: nobody cannot run $examples/cmos-dump"
fi

# Without the shared directory root's job locks in /run/user/0, or else
# root's home, whatever its environment says: not in another user's FIFO
# where jobs once locked ($TMPDIR/ioport-PORT.lock), nor in an
# XDG_RUNTIME_DIR or HOME of another user's (su keeps them), whose links
# that user could flip while the job runs; with neither of its own, the job
# goes on unlocked and says so.
eval "roots_home=~root"
while IFS='|' read -r name runtime home line; do
    fresh
    rm -rf "${dir:?}" $run/tmp $run/user/nobody && mkdir -m 1777 $run/tmp
    as_nobody mkfifo -m 0666 $run/tmp/ioport-112.lock
    mkdir -m 0700 $run/user/nobody $run/user/nobody/real && ln -s real $run/user/nobody/flip &&
        chown -hR nobody $run/user/nobody
    eval "runtime=$runtime home=$home line=\"$line\""
    XDG_RUNTIME_DIR=$runtime HOME=$home TMPDIR=$run/tmp job
    check "no shared directory, $name: status 0, and said, nothing made in another user's" \
        '[ $status = 0 ] && [ "$(cat "$FAKE/err")" = "cmos-dump: no $dir$line" ] && [ -p $run/tmp/ioport-112.lock ] &&
         [ -z "$(find $run/user/nobody ! -user nobody)" ] || explain'
done <<'CASES'
another user's FIFO at the old shared path|$FAKE/tmp|$FAKE/home|: locking in $locks, where other users' jobs do not look
an XDG_RUNTIME_DIR and a HOME of another user's|$run/user/nobody/flip|$run/user/nobody/flip|: locking in $locks, where other users' jobs do not look
CASES
# Neither /run/user/0 nor a home of root's alone: a home others may write,
# in this namespace alone.
fresh
rm -rf "${locks%/*}" && mount -t tmpfs -o mode=0777 tmpfs "$roots_home" || exit 1
XDG_RUNTIME_DIR=$FAKE/tmp HOME=$FAKE/tmp job
check "no directory of root's own at all: status 0, unlocked, and said" \
    '[ $status = 0 ] && [ "$(cat "$FAKE/err")" = "cmos-dump: no $dir, and no directory of your own to lock in: port 112 is not locked against other jobs" ] &&
     [ ! -e "$FAKE/tmp/.ioport-locks" ] || explain'
umount "$roots_home"

# A user's job locks in its own XDG_RUNTIME_DIR: one whose every directory
# from / down is root's or the user's, through a link of its own too; and
# where the shared directory lacks the lock, it makes none there (only
# root's job does) and locks in its own too.
while IFS='|' read -r name setup why; do
    fresh
    rm -rf "${dir:?}" $run/user/nobody && mkdir -m 0700 $run/user/nobody $run/user/nobody/real &&
        ln -s real $run/user/nobody/flip && chown -hR nobody $run/user/nobody && chmod -R a+rwX "$FAKE"
    eval "$setup"
    if ! as_nobody test -x "$examples/cmos-dump" -a -x "$here/ioport"; then
        skip "a user's job, $name: nobody cannot run $examples/cmos-dump"
        continue
    fi
    as_nobody env XDG_RUNTIME_DIR=$run/user/nobody/flip HOME=/nonexistent $shell "$examples/cmos-dump" >"$FAKE/out" 2>"$FAKE/err"
    status=$?
    own=$run/user/nobody/real/.ioport-locks
    check "a user's job, $name: it locks in its own XDG_RUNTIME_DIR" \
        '[ $status = 0 ] && [ -f $own/ioport-112.lock ] && [ ! -e $lock ] &&
         [ "$(cat "$FAKE/err")" = "cmos-dump: $why: locking in $own, where other users'"'"' jobs do not look" ] || explain'
done <<CASES
without the shared directory||no $dir
in a shared directory without its lock|shared|no lock for port 112 in $dir (a job of root's makes one)
CASES
finish
