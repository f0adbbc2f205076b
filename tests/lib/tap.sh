# SPDX-License-Identifier: ISC
# The one result format of the project's shell tests, on this host and in
# the guests: TAP's "ok - NAME" and "not ok - NAME" lines and its plan,
# "1..N", first where a script announces it (plan), last otherwise (finish).
# ok NAME, fail NAME: a result the caller decided. check NAME CONDITION:
# evaluates CONDITION, a shell command list, and says which; where it
# fails, what it compared follows as comments: the condition, the value of
# each variable it names (set before it or by it) and the output of each
# command substitution in it, as it was evaluated. skip NAME: a case that
# cannot run here. finish: the plan if none was announced, and the status:
# 0 only when no result failed.
# IOPORT_CASES, an extended regular expression, selects cases by name: the
# others show as skipped, and a check not selected is not evaluated.
tap_count=0 tap_failed=0 tap_planned=no
tap_tmp=${TMPDIR:-/tmp} tap_dir=
plan() { tap_planned=yes; echo "1..$1"; }
# tap_selected NAME: whether IOPORT_CASES selects the case (all, unset).
tap_selected() { [ -z "${IOPORT_CASES-}" ] || printf '%s\n' "$1" | grep -qE -- "$IOPORT_CASES"; }
ok() {
    tap_selected "$*" || { skip "$* (not selected)"; return; }
    tap_count=$((tap_count + 1)); echo "ok - $*"
}
fail() {
    tap_selected "$*" || { skip "$* (not selected)"; return; }
    tap_count=$((tap_count + 1)); tap_failed=$((tap_failed + 1)); echo "not ok - $*"
}
skip() { tap_count=$((tap_count + 1)); echo "ok - # SKIP $*"; }
# A library's hooks, which it may define again: check_named NAME, the
# name a check reports (a prefix of the library's); check_failed, more of
# the state after a failed check; check_ended, after every check.
check_named() { printf '%s' "$1"; }
check_failed() { :; }
check_ended() { :; }
# A condition may begin with $?, the status of the command before check:
# it is kept through check's and tap_check's own work (tap_return).
check() {
    tap_last=$? tap_name=$(check_named "$1")
    tap_return "$tap_last"
    tap_check "$tap_name" "$2" || check_failed
    check_ended
}
tap_return() { return "$1"; }
# tap_check NAME CONDITION: check's own work, for a script's check of its
# own; its status is the condition's (0 where it is not selected).
tap_check() {
    tap_last=$?
    tap_selected "$1" || { skip "$1 (not selected)"; return 0; }
    tap_condition=$2
    case $2 in *'$('*)
        [ -n "$tap_dir" ] || tap_dir=$(mktemp -d "$tap_tmp/tap.XXXXXX") || tap_dir=
        [ -z "$tap_dir" ] || tap_condition=$(tap_keeping "$2") || tap_condition=$2
        ;;
    esac
    if tap_return "$tap_last"; eval "$tap_condition"; then
        ok "$1"
        [ -z "$tap_dir" ] || rm -f "$tap_dir"/*
    else
        fail "$1"
        tap_compared "$2"
        [ -z "$tap_dir" ] || rm -f "$tap_dir"/*
        return 1
    fi
}
# tap_keeping CONDITION: CONDITION with each outermost command
# substitution's output kept in $tap_dir as it goes by (N, its text in
# N.text; $tap_dir made first), for tap_compared; its status and value
# stay the same. Fails
# where it cannot tell where one ends (the condition is then left as it is).
tap_keeping() {
    tap_text=$1 tap_dir=$tap_dir awk '
    function push(c) { stack = stack c }
    function pop() { stack = substr(stack, 1, length(stack) - 1) }
    BEGIN {
        s = ENVIRON["tap_text"]; dir = ENVIRON["tap_dir"]; n = length(s)
        stack = "T"; last = 1; kept = 0; out = ""
        for (i = 1; i <= n; i++) {
            c = substr(s, i, 1); top = substr(stack, length(stack), 1)
            if (c == "\\") { i++; continue }
            if (c == "$" && substr(s, i + 1, 1) == "(") {
                if (substr(s, i + 2, 1) == "(") { push("A"); i += 2; continue }
                if (index(stack, "S") == 0) open = i
                push("S"); i++; continue
            }
            if (top == "D") { if (c == "\"") pop(); continue }
            if (c == "`") exit 1
            if (c == "\x27") { j = index(substr(s, i + 1), "\x27"); if (!j) exit 1; i += j; continue }
            if (c == "#" && (i == 1 || substr(s, i - 1, 1) ~ /[ \t\n;]/)) {
                j = index(substr(s, i), "\n"); if (!j) break; i += j - 1; continue
            }
            if (c == "\"") push("D")
            else if (c == "(") push("P")
            else if (c == ")") {
                if (top == "A") { if (substr(s, i + 1, 1) != ")") exit 1; pop(); i++ }
                else if (top == "P") pop()
                else if (top == "S") {
                    pop()
                    if (index(stack, "S") == 0) {
                        text = substr(s, open + 2, i - open - 2)
                        if (text ~ /^[ \t\n]*$/) continue
                        kept++; file = "\"$tap_dir/" kept "\""
                        out = out substr(s, last, open - last) "$( (" text "\n) >" file " && tap_s=0 || tap_s=$?; cat " file "; exit $tap_s)"
                        last = i + 1
                        printf "%s", text > (dir "/" kept ".text"); close(dir "/" kept ".text")
                    }
                }
                else exit 1
            }
        }
        if (stack != "T") exit 1
        printf "%s", out substr(s, last) "\n"
    }'
}
# tap_compared CONDITION: CONDITION and its variables' values, each line a
# comment (20 lines of 300 characters at most of each value), then what
# each command substitution in it gave (or that it was not reached). A name
# escaped as \$ is the shell's to expand later, not ours.
tap_compared() {
    printf '%s\n' "$1" | sed '1s/^/# compared: /;2,$s/^/#   /'
    printf '%s\n' "$1" | sed 's/\\\$//g' | grep -o '\${\{0,1\}[A-Za-z_][A-Za-z0-9_]*' | tr -d '${' | sort -u |
        while IFS= read -r tap_name; do
            eval "tap_value=\${$tap_name-(unset)}"
            printf '%s\n' "$tap_value" | head -n 20 | cut -c 1-300 | sed "1s/^/#   \$$tap_name = /;2,\$s/^/#     /"
        done
    tap_n=1
    while [ -n "$tap_dir" ] && [ -f "$tap_dir/$tap_n.text" ]; do
        tap_value="(not reached)"
        [ ! -f "$tap_dir/$tap_n" ] || tap_value=$(cat "$tap_dir/$tap_n")
        printf '%s\n' "$tap_value" | head -n 20 | cut -c 1-300 |
            sed "1s/^/#   \$($(head -n 1 "$tap_dir/$tap_n.text" | cut -c 1-80 | sed 's/[\/&]/\\&/g')) = /;2,\$s/^/#     /"
        tap_n=$((tap_n + 1))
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
    [ -z "$tap_dir" ] || rm -rf "$tap_dir"
    [ "$tap_failed" = 0 ]
}
