# SPDX-License-Identifier: ISC
# The helpers the example scripts share, and their only source: each
# example carries a copy of the paragraphs below that define what it calls
# (and what those call), in this order, between its "Shared by the
# examples" and "End of the shared block" lines, so that every example
# stays a single file to put on a machine. scripts/write-examples writes the
# copies; the examples.shared test fails when one differs. Not installed.

# fail MESSAGE: the message, status 1. bad_usage MESSAGE: what was wrong,
# then the usage line, status 2; bad_option for what getopts rejected, named
# when it is printable (it may be a control code).
name=${0##*/}
fail() { echo "$name: $*" >&2; exit 1; }
bad_usage() { echo "$name: $*" >&2; echo "$usage" >&2; exit 2; }
bad_option() {
    [ "$option" = : ] && bad_usage "option -$OPTARG needs a value"
    case $OPTARG in
    [[:graph:]]) bad_usage "unknown option -$OPTARG" ;;
    *) bad_usage "unknown option" ;;
    esac
}

# number TEXT LOW HIGH WHAT: TEXT as ioport reads a number (decimal digits
# only, leading zeros allowed) in $value, or a usage error outside LOW to
# HIGH. The text itself is never echoed: it may hold control codes.
number() {
    case $1 in '' | *[!0-9]*) bad_usage "$4 must be a decimal number from $2 to $3" ;; esac
    value=${1#"${1%%[!0]*}"} # without leading zeros: the shell reads 010 as 8
    value=${value:-0}
    if [ ${#value} -gt 9 ] || [ "$value" -lt "$2" ] || [ "$value" -gt "$3" ]; then
        bad_usage "$4 must be from $2 to $3"
    fi
}

# say TEXT...: one line of the job's output; a failed write (a full disk, a
# closed output) fails the job.
say() { printf '%s\n' "$*" || fail "cannot write the output"; }

# put PORT BYTE, get PORT (the byte in $byte): on a refusal, say which port
# and why, and stop before touching another port. No command the job starts
# gets descriptor 9, the lock: one that outlived a killed job would hold it.
# Closed first in the command substitution, whose subshell bash keeps while
# the call runs.
put() { why=$(exec 9<&-; ioport "$1" "$2" 2>&1) || stop "$1" $? "$why"; }
get() { why=$(exec 9<&-; ioport "$1" 2>&1); byte=$?; [ -z "$why" ] || stop "$1" $byte "$why"; }
stop() {
    # shellcheck disable=SC2034 # read by leave, in the examples that have it
    idle=""
    # A refusal the tool gave a reason for (the port list's line) comes with
    # its first line; the run-time error report after it says no more.
    newline='
'
    case $2:$3 in
    "216:ioport: "*) fail "port $1: access refused (${3%%"$newline"*})" ;;
    216:*) fail "port $1: access refused (ioport-why $1 tells why)" ;;
    *) fail "port $1: ${3:-status $2}" ;;
    esac
}

# idle: PORT BYTE pairs that leave the device idle, set before the change
# they undo, and written by leave however the job ends: its end, an error,
# or HUP, INT, QUIT, TERM or PIPE, which end it with 128 + the signal's
# number, as shells do. While they are written those signals are ignored, so
# a second Ctrl-C cannot cut the restore short; Ctrl-Z cannot stop a job
# midway. SIGKILL is the one end no script can restore after.
idle=""
leave() {
    trap '' HUP INT QUIT TERM PIPE
    [ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null
    # shellcheck disable=SC2086 # port and byte pairs, split on purpose
    set -- $idle
    idle=""
    while [ $# -ge 2 ]; do ioport "$1" "$2" 2>/dev/null 9<&-; shift 2; done
}
trap leave EXIT
trap 'trap "" HUP INT QUIT TERM PIPE; leave; exit 129' HUP
trap 'trap "" HUP INT QUIT TERM PIPE; leave; exit 130' INT
trap 'trap "" HUP INT QUIT TERM PIPE; leave; exit 131' QUIT
trap 'trap "" HUP INT QUIT TERM PIPE; leave; exit 141' PIPE
trap 'trap "" HUP INT QUIT TERM PIPE; leave; exit 143' TERM
trap '' TSTP

# lock PORT: one job per device at a time, by a lock named after its first
# port, through flock(1); where flock is missing it says so and goes on. It
# waits as long as another job holds the lock, or at most $lock_wait seconds
# where that is set. The shared locks are in lock_directory, in /run, which
# only root may write, and only root makes it (the packages, an install with
# the access group): root:GROUP 0755, with lock files root:GROUP 0640 for
# the examples' own devices. No other user can then put a link, a FIFO or a
# file of theirs where a job opens its lock, and only root and the group
# can open one, so no one else can hold it. A job checks both, and every
# directory above, before it opens anything, and opens the lock for reading
# only: it never creates or follows what another user could have put there.
# Root's job makes a missing lock file (the directory is root's alone);
# another user's job then locks in a directory of its own, and says so, as
# it does where lock_directory is missing.
lock_directory=/run/ioport
lock() {
    if ! command -v flock >/dev/null; then
        echo "$name: no flock(1): port $1 is not locked against other jobs" >&2
        return 0
    fi
    lockfile=$lock_directory/ioport-$1.lock
    if [ -e "$lock_directory" ] || [ -L "$lock_directory" ]; then
        owned_alone "$lock_directory" 0 ||
            fail "$lock_directory is not root's alone (another user may have made it, or it is a link): no lock there can be trusted; ask the administrator to remove it and reinstall"
        if [ ! -e "$lockfile" ] && [ ! -L "$lockfile" ] && [ "$(id -u)" = 0 ]; then
            # Made open to root alone: no one outside the group may open it,
            # even before its group and mode are set.
            { (umask 077 && : >>"$lockfile") && chgrp "$(group_of "$lock_directory")" "$lockfile" &&
                chmod 0640 "$lockfile"; } 2>/dev/null ||
                fail "cannot make the lock $lockfile"
        fi
        if [ -e "$lockfile" ] || [ -L "$lockfile" ]; then
            [ -n "$(find "$lockfile" -prune -type f -user 0 2>/dev/null)" ] ||
                fail "the lock $lockfile is not a file of root's: no job opens it; ask the administrator to remove it"
            if ! { command exec 9<"$lockfile"; } 2>/dev/null; then
                fail "cannot open the lock $lockfile: it belongs to the group $(group_of "$lockfile"); only root and its members may run $name"
            fi
        else
            own_lock "$1" "no lock for port $1 in $lock_directory (a job of root's makes one)" || return 0
        fi
    else
        own_lock "$1" "no $lock_directory" || return 0
    fi
    waited=0
    until flock -n 9; do
        if [ -n "$lock_wait" ] && [ $waited -ge $((lock_wait * 10)) ]; then
            fail "port $1 is in use by another job (lock $lockfile)"
        fi
        waited=$((waited + 1))
        nap 0.1
    done
}
# group_of PATH: the group PATH belongs to, by name.
# shellcheck disable=SC2046 # ls's fields, split on purpose
group_of() { set -- $(ls -ld "$1"); echo "$4"; }
# owned_alone PATH UID: whether PATH is a directory (not a link) of UID's
# that neither its group nor others may write, below directories each of
# root's or UID's that no one else may write either, unless it is sticky
# (there no one else may rename what root or UID made): no one else can
# then change what a name in PATH means.
owned_alone() {
    [ -n "$(find "$1" -prune -type d -user "$2" ! -perm -020 ! -perm -002 2>/dev/null)" ] || return 1
    set -- "${1%/*}" "$2"
    while :; do
        set -- "${1:-/}" "$2"
        [ -n "$(find "$1" -prune -type d \( -user 0 -o -user "$2" \) \( -perm -1000 -o ! -perm -020 ! -perm -002 \) \
            2>/dev/null)" ] || return 1
        [ "$1" != / ] || return 0
        set -- "${1%/*}" "$2"
    done
}
# own_lock PORT WHY: the lock in a directory of the user's own, never a
# shared one such as /tmp, where another user's file could take its place;
# said, as other users' jobs do not look there. A user's is in
# $XDG_RUNTIME_DIR, or else $HOME; root's takes nothing from the
# environment (root may run with another user's): /run/user/0, or else
# root's home. 1 where there is none: the job goes on unlocked.
own_lock() {
    uid=$(id -u)
    if [ "$uid" = 0 ]; then set -- "$1" "$2" /run/user/0 ~root; else set -- "$1" "$2" "$XDG_RUNTIME_DIR" "$HOME"; fi
    for lock_base in "$3" "$4"; do
        # Its physical path, which is what is checked and opened (an empty
        # one would be the current directory's).
        [ -n "$lock_base" ] || continue
        lock_base=$(cd -P -- "$lock_base" 2>/dev/null && pwd -P) || continue
        case $lock_base in /?*) owned_alone "$lock_base" "$uid" || continue ;; *) continue ;; esac
        lock_own=$lock_base/.ioport-locks
        [ -e "$lock_own" ] || [ -L "$lock_own" ] || mkdir -m 0700 "$lock_own" 2>/dev/null
        owned_alone "$lock_own" "$uid" || continue
        lockfile=$lock_own/ioport-$1.lock
        [ ! -L "$lockfile" ] || fail "the lock $lockfile is a link: no job opens it"
        echo "$name: $2: locking in $lock_own, where other users' jobs do not look" >&2
        { command exec 9>>"$lockfile"; } 2>/dev/null || fail "cannot open the lock $lockfile"
        return 0
    done
    echo "$name: $2, and no directory of your own to lock in: port $1 is not locked against other jobs" >&2
    return 1
}

# nap SECONDS: a pause that a signal ends at once. A sleep that cannot
# pause so (POSIX asks no sleep for fractions of a second) ends the job: one
# that went on unpaced would drive its device too fast.
sleeper=""
nap() {
    sleep "$1" 9<&- 2>/dev/null & sleeper=$!
    wait $sleeper
    nap_status=$?
    sleeper=""
    [ $nap_status = 0 ] || [ $nap_status -gt 128 ] || fail "this system's sleep cannot pause for $1 seconds"
}

# ticks: centiseconds since boot, in $now: finer than date's seconds.
ticks() { read -r now _ </proc/uptime; now=$((${now%.*} * 100 + 1${now#*.} - 100)); }

# wait_for PORT BIT: reads PORT until BIT is set, pausing between reads; 1
# once $limit seconds pass.
wait_for() {
    ticks
    deadline=$((now + limit * 100))
    get "$1"
    while [ $((byte & $2)) -eq 0 ]; do
        ticks
        [ $now -lt $deadline ] || return 1
        nap 0.01
        get "$1"
    done
}
