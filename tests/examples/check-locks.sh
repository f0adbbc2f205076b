#!/bin/sh
# SPDX-License-Identifier: ISC
# The examples' locks as root's jobs meet them, under one shell: whatever
# another user left where a job locks (a directory made first, a link, a
# FIFO, a file of theirs, the old group-writable layout), the job opens,
# creates and follows nothing of it, and ends with a line; where the shared
# directory is missing, the lock is in one of the job's own, never in the
# shared $TMPDIR; a user outside the locks' group is told whose they are.
# In a mount namespace of this test's own, with a tmpfs over /run/lock, so
# that the host's is never touched; nobody stands in for the other user,
# and nogroup for the locks' group (the group ioport of the packages).
# Usage: check-locks.sh EXAMPLES-DIR SHELL (as root; skipped otherwise)
if [ "$(id -u)" != 0 ] || ! getent group nogroup >/dev/null; then
    echo "# skipped: needs root, and a group nogroup"
    exit 77
fi
if [ -z "$IOPORT_IN_NAMESPACE" ]; then
    IOPORT_IN_NAMESPACE=1 exec unshare --mount --propagation private sh "$0" "$@"
fi
. "$(dirname "$0")/host-lib.sh"
shell=$2
mount -t tmpfs -o mode=1777 tmpfs /run/lock || exit 1
# (Scratch paths are named through $run, so that no path of the test's
# reads as another lock directory.)
run=/run/lock dir=/run/lock/ioport lock=/run/lock/ioport/ioport-112.lock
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
    rm -rf "${dir:?}" "$victim" $run/real
    eval "$setup"
    job
    want=0 && [ -z "$line" ] || want=1
    check "$name: status $want, nothing made or touched" \
        '[ "$status" = "$want" ] && [ "$(cat "$FAKE/err")" = "$line" ] && [ ! -e "$victim" ] &&
         { [ -z "$line" ] || [ ! -s "$FAKE/log" ]; } || explain'
done <<CASES
the directory as the packages make it, with the lock|shared && : >$lock && chgrp nogroup $lock && chmod 0640 $lock|
a directory another user made first, a link in it|as_nobody sh -c 'mkdir $dir && ln -s $victim $lock'|$untrusted
a directory another user made first, a FIFO in it|as_nobody sh -c 'mkdir $dir && mkfifo $lock'|$untrusted
the old layout, group-writable (root:nogroup 2775)|mkdir -m 2775 $dir && chgrp nogroup $dir|$untrusted
a link to a directory of root's|mkdir -m 0755 $run/real && ln -s $run/real $dir|$untrusted
a link in root's directory, left from before|shared && ln -s $victim $lock|$not_roots
a FIFO in root's directory, left from before|shared && mkfifo -m 0644 $lock|$not_roots
another user's file in root's directory|shared && : >$lock && chown nobody $lock|$not_roots
CASES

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

# Without the shared directory: another user's FIFO where jobs once locked
# ($TMPDIR/ioport-PORT.lock) holds nothing; root's XDG_RUNTIME_DIR that is
# another user's (su keeps it) is passed over for $HOME; with neither of its
# own, the job goes on unlocked and says so.
while IFS='|' read -r name runtime home line; do
    fresh
    rm -rf "${dir:?}" $run/tmp $run/user && mkdir -m 1777 $run/tmp $run/user
    as_nobody mkfifo -m 0666 $run/tmp/ioport-112.lock
    as_nobody mkdir -m 0700 $run/user/nobody
    mkdir -m 0700 "$FAKE/home"
    eval "runtime=$runtime home=$home line=\"$line\""
    XDG_RUNTIME_DIR=$runtime HOME=$home TMPDIR=$run/tmp job
    check "no shared directory, $name: status 0, and said" \
        '[ $status = 0 ] && [ "$(cat "$FAKE/err")" = "cmos-dump: no $dir$line" ] && [ -p $run/tmp/ioport-112.lock ] || explain'
done <<'CASES'
another user's FIFO at the old shared path|$FAKE/tmp|$FAKE/home|: locking in $locks, where other users' jobs do not look
root's XDG_RUNTIME_DIR another user's|$run/user/nobody|$FAKE/home|: locking in $FAKE/home/.ioport-locks, where other users' jobs do not look
no directory of its own at all||/nonexistent|, and no directory of your own to lock in: port 112 is not locked against other jobs
CASES
finish
