# SPDX-License-Identifier: ISC
# What the builtin's checks share (check-forms.sh, check-requests.sh,
# check-signals.sh): the builtin on this host, loaded into bash without the
# right to change port access. A refusal's reason is the host kernel's own
# (EPERM, or ENOSYS where ioperm is not built in). With ASAN_RUNTIME,
# BUILTIN is a build under AddressSanitizer and bash preloads its runtime.
# Sourced with the script's arguments:
# BUILTIN IOPERM_ANSWERS PORTGRANT WITH_SIGNALS SENT_AT_PORT [ASAN_RUNTIME]
builtin=$1 portgrant=$3 with_signals=$4 sent_at_port=$5 asan=${6:-}
# A wrapper under which every ioperm is granted without effect (a seccomp
# filter's answer 0), as a kernel that accepts what the processor then
# does not honour: each port instruction still faults.
ignored="$2 0"
. "$(dirname "$0")/../lib/tap.sh"
err=$(mktemp) && trace=$(mktemp) || exit 1
trap 'rm -f "$err" "$trace"' EXIT
# In a shell that has loaded it, run as TRACER says (nothing, or strace):
# the shell's PID, then the status and whether the shell went on.
# An ordinary user (a package build) may not shrink the bounding set;
# without new privileges, no file's capability hands it the right either.
drop=--bounding-set=-sys_rawio
[ "$(id -u)" = 0 ] || drop=--no-new-privs
# The shell that loads it (the sanitizer's own SIGSEGV handler would stand
# where the shell's is; bash's own leaks are not the builtin's).
shell=bash
[ -z "$asan" ] || shell="env LD_PRELOAD=$asan ASAN_OPTIONS=detect_leaks=0:handle_segv=0 bash"
# Every shell runs under a time limit of its own: a builtin that spins (on
# its own SIGSEGV, say) fails its case with a line that says so, at once.
limit() {
    timeout -k 5 30 "$@"
    set -- $?
    [ "$1" != 124 ] || echo "timed out after 30 s"
    return "$1"
}
call() {
    limit setpriv $drop --inh-caps=-sys_rawio $tracer \
        $shell -c 'enable -f "$0" ioport || exit 99; echo $$; ioport "$@"; echo "$? and on"' "$builtin" "$@" 2>"$err"
}
# check_err MESSAGE: standard error is that one line (an extended regular
# expression), or empty.
check_err() {
    if [ -z "$1" ]; then [ ! -s "$err" ]; else [ "$(wc -l <"$err")" = 1 ] && grep -Eq "$1" "$err"; fi
}
refused="^ioport: port 888: access refused \(.+\)$"

# strace answers every ioperm (or the first alone) as told. The kernel's
# bitmap is untouched, so a port instruction after an answered request
# still faults: the builtin must catch it and still give the access back.
# Each request as "shell" or "child" and strace's text of it.
requests() {
    shell=$(sed -n 1p "$1")
    awk -v shell="$shell" '/ioperm\(/ { sub(/ +=.*/, ""); print ($1 == shell ? "shell" : "child"), $2, $3, $4 }' "$trace" |
        paste -sd ';' -
}
granted_not_honoured="^ioport: port [0-9]+: access refused \(granted, but the processor refused the instruction\)$"

# in_shell [WRAPPER...] -- SCRIPT: runs SCRIPT in a bash that has loaded the
# builtin (and portgrant), started through the wrappers; prints what it
# prints, then "status N" for how the shell ended (128+N for signal N).
# Its signal_state reads the shell's own signal state in one pass: read alone
# seeks back after each line, and /proc makes the file anew at each seek,
# so lines shift when a figure before them changes length.
# await_file FILE: until it holds something, at most 10 seconds.
await_file() {
    tries=0
    until [ -s "$1" ] || [ $tries -ge 200 ]; do sleep 0.05; tries=$((tries + 1)); done
}
in_shell() {
    wrappers=
    while [ "$1" != -- ]; do wrappers="$wrappers $1"; shift; done
    shift
    limit $wrappers $shell -c 'enable -f "$0" ioport && enable -f "$1" portgrant || exit 99
        signal_state() { local line lines; STATE=
            mapfile -t lines </proc/$$/status
            for line in "${lines[@]}"; do
                case $line in SigBlk:*|SigIgn:*|SigCgt:*|SigPnd:*|ShdPnd:*) STATE="$STATE${line%%[[:space:]]*}${line##*[[:space:]]} ";; esac
            done; }
        '"$1" "$builtin" "$portgrant" 2>"$err"
    echo "status $?"
}
