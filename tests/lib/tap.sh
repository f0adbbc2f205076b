# SPDX-License-Identifier: ISC
# The one result format of the project's shell tests, on this host and in
# the guests: TAP's "ok - NAME" and "not ok - NAME" lines and its plan,
# "1..N", first where a script announces it (plan), last otherwise (finish).
# ok NAME, fail NAME: a result the caller decided. check NAME CONDITION:
# evaluates CONDITION, a shell command list, and says which; where it
# fails, what it compared follows as comments: the condition and the value
# of each variable it names (set before it or by it). skip NAME: a
# case that cannot run here. finish: the plan if none was announced, and the
# status: 0 only when no result failed.
tap_count=0 tap_failed=0 tap_planned=no
plan() { tap_planned=yes; echo "1..$1"; }
ok() { tap_count=$((tap_count + 1)); echo "ok - $*"; }
fail() { tap_count=$((tap_count + 1)); tap_failed=$((tap_failed + 1)); echo "not ok - $*"; }
skip() { tap_count=$((tap_count + 1)); echo "ok - # SKIP $*"; }
check() { tap_check "$@" || :; }
# tap_check NAME CONDITION: check's own work, for a script's check of its
# own; its status is the condition's.
tap_check() { if eval "$2"; then ok "$1"; else fail "$1"; tap_compared "$2"; return 1; fi; }
# tap_compared CONDITION: CONDITION and its variables' values, each line a
# comment (20 lines of 300 characters at most of each value). A name
# escaped as \$ is the shell's to expand later, not ours.
tap_compared() {
    printf '%s\n' "$1" | sed '1s/^/# compared: /;2,$s/^/#   /'
    printf '%s\n' "$1" | sed 's/\\\$//g' | grep -o '\${\{0,1\}[A-Za-z_][A-Za-z0-9_]*' | tr -d '${' | sort -u |
        while IFS= read -r tap_name; do
            eval "tap_value=\${$tap_name-(unset)}"
            printf '%s\n' "$tap_value" | head -n 20 | cut -c 1-300 | sed "1s/^/#   \$$tap_name = /;2,\$s/^/#     /"
        done
}
# tap_tally FILE: "PLANS PLANNED PASSED FAILED" of a transcript of one or
# more scripts' results: what the runners judge a guest's run by.
tap_tally() {
    awk '/^1\.\.[0-9]+$/ { plans++; planned += substr($0, 4) } /^ok - / { passed++ } /^not ok - / { failed++ }
        END { print plans + 0, planned + 0, passed + 0, failed + 0 }' "$1"
}
finish() {
    [ $tap_planned = yes ] || echo "1..$tap_count"
    [ "$tap_failed" = 0 ]
}
