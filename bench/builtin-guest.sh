#!/bin/sh
# SPDX-License-Identifier: ISC
# Inside the Debian 12 system VM, as root (scripts/bench): 10,000 writes to
# the printer's data register from a bash loop through the builtin and
# through the executable, and the same loop over bash's own no-op builtin
# (`:` with the same arguments), five rounds each, alternating; prints each
# round's seconds and the medians' ratios.
apt-get install -y /test/ioport-byte_*.deb >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
exec bash -c '
enable -f /usr/lib/bash/ioport ioport || exit 1
TIMEFORMAT=%R
through_builtin() { for ((i = 0; i < 10000; i++)); do ioport 888 $((i & 255)); done; }
through_noop() { for ((i = 0; i < 10000; i++)); do : 888 $((i & 255)); done; }
through_program() { for ((i = 0; i < 10000; i++)); do /usr/bin/ioport 888 $((i & 255)); done; }
seconds() { { time "$1"; } 2>&1; }
builtin_times=() noop_times=() program_times=()
for round in 1 2 3 4 5; do
    builtin_times+=("$(seconds through_builtin)")
    noop_times+=("$(seconds through_noop)")
    program_times+=("$(seconds through_program)")
    echo "round $round: builtin ${builtin_times[-1]} s, no-op ${noop_times[-1]} s, executable ${program_times[-1]} s"
done
median() { printf "%s\n" "$@" | sort -n | sed -n 3p; }
b=$(median "${builtin_times[@]}") n=$(median "${noop_times[@]}") p=$(median "${program_times[@]}")
ratio() { awk -v a="$1" -v b="$2" "BEGIN { printf \"%.4f\", a / b }"; }
us() { awk -v s="$1" "BEGIN { printf \"%.1f\", s * 100 }"; }
echo "median: builtin $b s, no-op $n s, executable $p s for 10000 writes"
echo "median: per call, builtin $(us "$b") us, no-op $(us "$n") us, executable $(us "$p") us;" \
    "builtin / no-op = $(ratio "$b" "$n"), builtin / executable = $(ratio "$b" "$p")"
'
