#!/bin/sh
# SPDX-License-Identifier: ISC
# A short fuzzing run of the decimal reader, from the seed corpus.
# Usage: run-fuzz.sh FUZZER SEED-DIR SECONDS
# New inputs go to a scratch directory, never into the repository's seeds.
fuzzer=$1 seeds=$2 seconds=$3
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
"$fuzzer" -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 \
    -artifact_prefix="$scratch/" "$scratch" "$seeds"
status=$?
for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-*; do
    [ -f "$crash" ] && { echo "failing input ($crash):"; od -c "$crash" | head -20; }
done
exit $status
