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
    216:*) fail "port $1: access refused (run as root, or see ioport(1))" ;;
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
# port in lock_directory, the directory the packages (and an install with the
# access group) make for the port's users, through flock(1); where either is
# missing it says so and goes on. It waits as long as another job holds the
# lock, or at most $lock_wait seconds where that is set. The lock file is
# made readable by all whatever the umask: every user's job must open it.
lock_directory=/run/lock/ioport
lock() {
    if ! command -v flock >/dev/null; then
        echo "$name: no flock(1): port $1 is not locked against other jobs" >&2
        return 0
    fi
    lockfile=$lock_directory
    if [ ! -d "$lockfile" ]; then
        lockfile=${TMPDIR:-/tmp}
        echo "$name: no $lock_directory: locking in $lockfile, where other users' jobs may not look" >&2
    fi
    lockfile=$lockfile/ioport-$1.lock
    # Opened for reading where it is: another user's file in a sticky
    # directory may refuse root a creating open.
    lock_umask=$(umask)
    umask 022
    { command exec 9<"$lockfile"; } 2>/dev/null || { command exec 9>>"$lockfile"; } 2>/dev/null ||
        { umask "$lock_umask"; fail "cannot open the lock $lockfile"; }
    umask "$lock_umask"
    waited=0
    until flock -n 9; do
        if [ -n "$lock_wait" ] && [ $waited -ge $((lock_wait * 10)) ]; then
            fail "port $1 is in use by another job (lock $lockfile)"
        fi
        waited=$((waited + 1))
        nap 0.1
    done
}

# nap SECONDS: a pause that a signal ends at once.
sleeper=""
nap() { sleep "$1" 9<&- & sleeper=$!; wait $sleeper; sleeper=""; }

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
