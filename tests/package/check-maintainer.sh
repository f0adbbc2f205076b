#!/bin/sh
# SPDX-License-Identifier: ISC
# scripts/package signs a Debian package with DEBFULLNAME and DEBEMAIL, as
# dch does, and without them stops before building, naming what to set.
# Usage: check-maintainer.sh SOURCE-DIR
top=$1
. "$(dirname "$0")/../lib/tap.sh"
# DEBFULLNAME|DEBEMAIL|what standard error must say
while IFS='|' read -r name email said; do
    out=$(env -u DEBFULLNAME -u DEBEMAIL ${name:+DEBFULLNAME="$name"} ${email:+DEBEMAIL="$email"} \
        IOPORT_PACKAGE_DIR=/nonexistent "$top/scripts/package" deb amd64 2>&1)
    status=$?
    check "name '$name', address '$email': status 1, $said" '[ $status = 1 ] && echo "$out" | grep -qF "$said"'
done <<'CASES'
||set DEBFULLNAME (the Maintainer's name) and DEBEMAIL (the Maintainer's address)
A Builder||set DEBEMAIL (the Maintainer's address): they sign
|builder@example.net|set DEBFULLNAME (the Maintainer's name): they sign
A Builder|builder|not NAME <ADDRESS>
|A <b>|not NAME <ADDRESS>
CASES

# dpkg-buildpackage on the sources as committed, in the build chroot where
# it is there: the build stops at once, naming both variables.
if [ "$(id -u)" = 0 ]; then
    scratch=$(mktemp -d) || exit 1
    trap 'rm -rf "$scratch"' EXIT
    (cd "$top" && bash -c '. scripts/lib/common.sh; . scripts/lib/vm.sh; . scripts/lib/package.sh
        [ -s "$(vm_cache_dir)/$(package_chroot_name amd64)" ] || exit 77
        package_sources "$0/source" && package_deb "$0" amd64' "$scratch") >"$scratch/log" 2>&1
    status=$?
    if [ $status != 77 ]; then
        check "dpkg-buildpackage without them stops and names DEBFULLNAME and DEBEMAIL (status $status)" \
            '[ $status != 0 ] && grep -q "set DEBFULLNAME and DEBEMAIL" "$scratch/log"'
    fi
fi
finish
