#!/bin/sh
# SPDX-License-Identifier: ISC
# ioport-why on this host, under busybox sh, dash and bash: its arguments
# judged as ioport judges them, and, on a kernel whose configuration leaves
# ioperm out (this kind of host), that kernel named as the cause, for root
# and for anyone else alike. The causes a real system gives are the Debian
# system VM's (theme why) and the locked-down VM's.
# Usage: ioport_why.sh IOPORT-WHY
why=$1
export LC_ALL=C.UTF-8 LANGUAGE=
. "$(dirname "$0")/lib/tap.sh"
out=$(mktemp) err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
# The shells at hand (a package build has dash and bash), and whom to run
# it as: root and nobody, or, for anyone but root, that user alone.
shells= users=$(id -un)
for shell in "busybox sh" dash bash; do
    ! command -v "${shell%% *}" >/dev/null || shells="$shells${shells:+|}$shell"
done
[ "$(id -u)" != 0 ] || users="root nobody"
IFS='|'
set -f
for shell in $shells; do
    IFS=' '
    set +f
    while IFS='|' read -r args line; do
        $shell "$why" $args >"$out" 2>"$err"
        status=$?
        check "[$shell] ioport-why $args: status 2, \"$line\"" \
            '[ $status = 2 ] && [ ! -s "$out" ] && [ "$(cat "$err")" = "ioport-why: $line" ]'
    done <<'CASES'
x|invalid port number (expected 0 to 1023)
-1|invalid port number (expected 0 to 1023)
1024|port number too large (expected 0 to 1023)
99999999999999999999|port number too large (expected 0 to 1023)
CASES
    $shell "$why" '' >"$out" 2>"$err"
    check "[$shell] an empty port is invalid, as ioport's" '[ $? = 2 ] && grep -q "invalid port number" "$err"'
    for option in -h --help; do
        $shell "$why" $option >"$out" 2>"$err"
        check "[$shell] ioport-why $option: the usage on standard output, status 0" \
            '[ $? = 0 ] && [ ! -s "$err" ] && [ "$(sed -n 1p "$out")" = "usage: ioport-why [PORT]" ]'
    done
    if { zcat /proc/config.gz || cat "/boot/config-$(uname -r)"; } 2>/dev/null | grep -q '^# CONFIG_X86_IOPL_IOPERM is not set'; then
        for who in $users; do
            as=
            [ "$(id -u)" != 0 ] || as="setpriv --reuid=$who --regid=nogroup --clear-groups"
            # (A build tree nobody cannot read, as a package build's.)
            if ! $as test -r "$why" 2>/dev/null; then
                skip "[$shell] as $who: it cannot read $why"
                continue
            fi
            $as $shell "$why" 0888 >"$out" 2>"$err"
            status=$?
            check "[$shell] as $who, a kernel without ioperm is named, status 1" \
                '[ $status = 1 ] && [ ! -s "$err" ] && sed -n 1p "$out" | grep -q "^ioport-why: port 888, for $who " &&
                 grep -q "^not usable: this kernel was built without ioperm" "$out" && grep -q "^what to do: " "$out" ||
                 { sed "s/^/# /" "$out" "$err"; false; }'
        done
    else
        skip "[$shell] a kernel without ioperm: this kernel's configuration is not known to leave it out"
    fi
done
finish
