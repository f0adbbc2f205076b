#!/bin/sh
# SPDX-License-Identifier: ISC
# Judges, from outside the guest, the port writes of the cases a guest script
# ran through traced (guest-lib.sh): QEMU recorded every write the guest made
# (trace event memory_region_ops_write), and each case lies between two
# writes to the marker port, where no device is. The kernel's own traffic
# (its console on the first serial port, interrupt acknowledgements, the
# delay port 128) is left out. Prints one ok or not ok line per case.
# Usage: check-writes.sh TRACE GUEST-OUTPUT
trace=$1 output=$2
awk -v marker=928 '
    function hex(text,    i, v) {
        sub(/^0x/, "", text)
        for (i = 1; i <= length(text); i++) v = v * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
        return v
    }
    # The guest announced each case: "@@@ writes N RULE NAME...".
    FILENAME != ARGV[1] && $1 == "@@@" && $2 == "writes" {
        rule[$3] = $4; name = $5; for (i = 6; i <= NF; i++) name = name " " $i; title[$3] = name; cases = $3
        next
    }
    FILENAME != ARGV[1] { next }
    $1 != "memory_region_ops_write" { next }
    {
        port = hex($7); value = hex($9); region = $13
        if (region ~ /^.(apic-msi|apic|ioport80|hpet|kvmvapic).$/) next
        if (region == "\047serial\047" && port >= 1016 && port <= 1023) next
        if (port > 1023) next
        if (port == marker) { inside = !inside; if (inside) n++; next }
        if (inside) writes[n] = writes[n] " " port ":" value
    }
    END {
        bad = 0
        if (n != cases) { print "not ok - " n " marked cases in the trace, " cases " announced"; bad = 1 }
        for (k = 1; k <= cases; k++) {
            w = writes[k]; r = rule[k]; good = 0
            if (r == "none") good = (w == "")
            else if (r ~ /^[0-9]+:[0-9]+(\+[0-9]+:[0-9]+)*$/) { exact = r; gsub(/\+/, " ", exact); good = (w == " " exact) }
            else {
                # Ports and ranges, comma-separated: some writes, all to them.
                good = (w != ""); count = split(w, list, " "); spans = split(r, span, ",")
                for (i = 1; i <= count; i++) {
                    split(list[i], pv, ":"); allowed = 0
                    for (j = 1; j <= spans; j++) {
                        if (split(span[j], range, "-") == 1) range[2] = range[1]
                        if (pv[1] >= range[1] + 0 && pv[1] <= range[2] + 0) allowed = 1
                    }
                    if (!allowed) good = 0
                }
            }
            if (good) print "ok - writes of " title[k] ": " (r == "none" ? "none" : r)
            else { print "not ok - writes of " title[k] ": want " r ", saw" (w == "" ? " none" : w); bad = 1 }
        }
        exit bad
    }' "$trace" "$output"
