#!/bin/sh
# SPDX-License-Identifier: ISC
# Inside the Debian 12 system VM, as root (scripts/bench): writes to the
# printer's data register from a bash loop through the builtin (10,000 a
# round), through bash's own no-op builtin with the same arguments (10,000)
# and through the executable (1,000: a call of it costs a hundred times as
# much, and the VM has 900 seconds), five rounds each, alternating; prints
# each round's microseconds per call and the medians' ratios.
apt-get install -y /test/ioport-byte_*_amd64.deb /test/ioport-byte-builtin_*_amd64.deb >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
exec bash -c '
enable -f /usr/lib/bash/ioport ioport || exit 1
through_builtin() { for ((i = 0; i < $1; i++)); do ioport 888 $((i & 255)); done; }
through_noop() { for ((i = 0; i < $1; i++)); do : 888 $((i & 255)); done; }
through_program() { for ((i = 0; i < $1; i++)); do /usr/bin/ioport 888 $((i & 255)); done; }
# per_call WAY CALLS: microseconds per call of CALLS calls made that way.
per_call() {
    local start=$EPOCHREALTIME
    "$1" "$2"
    awk -v a="$start" -v b="$EPOCHREALTIME" -v n="$2" "BEGIN { printf \"%.1f\", (b - a) * 1e6 / n }"
}
builtin_times=() noop_times=() program_times=()
for round in 1 2 3 4 5; do
    builtin_times+=("$(per_call through_builtin 10000)")
    noop_times+=("$(per_call through_noop 10000)")
    program_times+=("$(per_call through_program 1000)")
    echo "round $round: builtin ${builtin_times[-1]} us, no-op ${noop_times[-1]} us, executable ${program_times[-1]} us per call"
done
median() { printf "%s\n" "$@" | sort -n | sed -n 3p; }
b=$(median "${builtin_times[@]}") n=$(median "${noop_times[@]}") p=$(median "${program_times[@]}")
ratio() { awk -v a="$1" -v b="$2" "BEGIN { printf \"%.4f\", a / b }"; }
echo "median: per call, builtin $b us, no-op $n us, executable $p us;" \
    "builtin / no-op = $(ratio "$b" "$n"), builtin / executable = $(ratio "$b" "$p")"
'
