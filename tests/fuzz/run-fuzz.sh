#!/bin/sh
# SPDX-License-Identifier: ISC
# A short fuzzing run of one reader, from its seeds.
# Usage: run-fuzz.sh FUZZER SEED-DIR SECONDS
# New inputs go to a scratch directory, never into the repository's seeds.
fuzzer=$1 seeds=$2 seconds=$3
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
"$fuzzer" -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 \
    -artifact_prefix="$scratch/" "$scratch" "$seeds"
status=$?
# The scratch directory goes away with this script: the whole failing input
# goes to the log, in base64, with the line that turns it back into a file.
for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
    [ -f "$crash" ] || continue
    echo "failing input ($(wc -c <"$crash") bytes), to replay:"
    echo "base64 -d >reproducer <<'END' && $fuzzer reproducer"
    base64 "$crash"
    echo "END"
done
exit $status
