# SPDX-License-Identifier: ISC
# What the examples' host tests share (as guest-lib.sh is what the VMs'
# guests share): the stand-in for the tool (./ioport here, which plays the
# hardware) on the PATH, a scratch directory $FAKE for its registers, and
# helpers. The first argument is the examples' directory.
examples=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/tap.sh"
# Each check's result named with the shell under test.
check_named() { printf '[%s] %s' "$shell" "$1"; }
# The examples, as the install names them: what every example must do is
# checked for each of these, the rows of their table (examples/table).
. "$here/../lib/examples.sh"
table=$examples/table
every_example=$(example_names "$table")
# The locks go to a directory of this test's own: this host has no shared
# lock directory, and the examples fall back to one of the user's own. A
# user's is in $XDG_RUNTIME_DIR, here one of this test's. Root's takes
# nothing from the environment: it is /run/user/0, which root's test makes
# in a mount namespace of its own, on a tmpfs over /run, so that the host's
# /run is never touched.
lock_directory=$(sed -n 's/^lock_directory=//p' "$here/../../examples/shared.sh")
if [ "$(id -u)" = 0 ]; then
    if [ -z "$IOPORT_IN_NAMESPACE" ]; then
        IOPORT_IN_NAMESPACE=1 exec unshare --mount --propagation private sh "$0" "$@"
    fi
    mount -t tmpfs -o mode=0755 tmpfs /run && mkdir -m 0755 /run/user || exit 1
fi
FAKE=$(mktemp -d) || exit 1
export FAKE PATH="$here:$PATH" TMPDIR="$FAKE/tmp" XDG_RUNTIME_DIR="$FAKE/tmp"
trap 'rm -rf "$FAKE"' EXIT
locks=$XDG_RUNTIME_DIR/.ioport-locks
[ "$(id -u)" != 0 ] || locks=/run/user/0/.ioport-locks
fresh() {
    rm -rf "$FAKE"/* "${locks%/*}"
    : >"$FAKE/log"
    mkdir "$TMPDIR" && mkdir -p -m 0700 "${locks%/*}" && mkdir -m 0700 "$locks"
}
fallback="no $lock_directory: locking in $locks, where other users' jobs do not look"
calls() { tr '\n' ';' <"$FAKE/log"; }
# await COMMAND...: until it succeeds, at most 10 seconds.
await() {
    tries=0
    until "$@" || [ $tries -ge 200 ]; do sleep 0.05; tries=$((tries + 1)); done
}
held() { ! flock -n "$1" true; }
# example NAME ARGUMENT...: runs it under $shell; status in $status, its
# standard output and error in $FAKE/out and $FAKE/err, the latter without
# the line that says where the lock is (checked on its own). Never in a
# pipeline, which would keep $status in a subshell.
example() {
    name=$1
    shift
    $shell "$examples/$name" "$@" >"$FAKE/out" 2>"$FAKE/err"
    status=$?
    grep -vxF "$name: $fallback" "$FAKE/err" >"$FAKE/err.kept"
    mv "$FAKE/err.kept" "$FAKE/err"
}
# uart FORMAT INTERRUPTS MODEM DIVISOR-LOW DIVISOR-HIGH FIFOS SCRATCH: a
# 16550 at 760 in that state (FIFOS 1 for on); uart_state gives it back the
# same way.
uart() {
    echo 760 >"$FAKE/uart"
    echo "$1" >"$FAKE/port-763" && echo "$2" >"$FAKE/port-761" && echo "$3" >"$FAKE/port-764"
    echo "$4" >"$FAKE/port-divisor-0" && echo "$5" >"$FAKE/port-divisor-1"
    echo "$6" >"$FAKE/port-fifo" && echo "$7" >"$FAKE/port-767"
}
uart_state() {
    for register in 763 761 764 divisor-0 divisor-1; do printf '%s ' "$(cat "$FAKE/port-$register")"; done
    echo "$(($(cat "$FAKE/port-fifo") & 1)) $(cat "$FAKE/port-767")"
}
# usage_errors NAME <CASES: each line "ARGUMENTS|MESSAGE" a usage error of
# example NAME: what was wrong and the range, then the usage, on standard
# error; status 2; no port call at all.
usage_errors() {
    usage_of=$1
    while IFS='|' read -r args message; do
        fresh
        eval "set -- $args"
        example "$usage_of" "$@" </dev/null
        check "$usage_of $args: a usage error, and no port touched" \
            '[ $status = 2 ] && [ ! -s "$FAKE/out" ] && [ "$(wc -l <"$FAKE/err")" = 2 ] &&
             [ "$(sed -n 1p "$FAKE/err")" = "$usage_of: $message" ] && sed -n 2p "$FAKE/err" | grep -q "^usage: $usage_of " &&
             [ ! -s "$FAKE/log" ]'
    done
}
