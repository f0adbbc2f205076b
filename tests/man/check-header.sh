#!/bin/sh
# SPDX-License-Identifier: ISC
# The man page's header as man (man-db, through groff), groff itself and
# mandoc show it: no operating system that is not this one's.
# Usage: check-header.sh MAN-PAGE
. "$(dirname "$0")/../lib/tap.sh"
for show in "man -l" "groff -mdoc -Tutf8" mandoc; do
    line=$(MANWIDTH=80 $show "$1" 2>/dev/null | sed -n 1p | tr -s ' ')
    check "$show: $line" '[ "$line" = "IOPORT(1) General Commands Manual IOPORT(1)" ]'
done
finish
