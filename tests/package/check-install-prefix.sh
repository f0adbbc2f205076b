#!/bin/sh
# SPDX-License-Identifier: ISC
# An install from source into a prefix chosen when configuring (/opt/ioport,
# whose configuration directory GNUInstallDirs puts under /etc/opt): the
# installed man page names the port list the installed program reads, and
# every other file its FILES section names is where the install put it.
# Into a scratch root (DESTDIR), without the access group: no root needed,
# and the tool is never run.
# Usage: check-install-prefix.sh SOURCE-DIR
source=$1
. "$(dirname "$0")/../lib/tap.sh"
. "$(dirname "$0")/man-paths.sh"
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
prefix=/opt/ioport root=$scratch/root
{ cmake -S "$source" -B "$scratch/tree" -DCMAKE_INSTALL_PREFIX=$prefix &&
    cmake --build "$scratch/tree" &&
    DESTDIR=$root cmake --install "$scratch/tree"; } >"$scratch/log" 2>&1 || { sed 's/^/# /' "$scratch/log"; exit 1; }
page=$root$prefix/share/man/man1/ioport.1
check "the man page is installed under $prefix" '[ -f "$page" ]'
check_page_list "configured for $prefix" "$page" "$root$prefix/bin/ioport"
# The list is made by an install with the group, the lock directory at
# boot; the builtin is built only where bash's headers were found (the
# option stays on where they were not, so the build tree tells).
for path in $(files_section "$page" | sed -n 's/^\.It Pa //p'); do
    case $path in
    */ioport/ports | /run/*) continue ;;
    */bash/ioport) [ -e "$scratch/tree/bash/ioport" ] || continue ;;
    esac
    check "FILES names $path, and the install put it there" '[ -e "$root$path" ]'
done
finish
