#!/bin/sh
# Installs a build tree into a scratch prefix and packs it as a Debian
# package, then checks both. Usage: check-package.sh BUILD-DIR DEB-ARCH
build=$1 arch=$2
fail=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAIL - $1"; fail=1; fi; }
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check "cmake --install puts bin/ioport under the prefix" '[ -x "$scratch/prefix/bin/ioport" ]'
check "and share/man/man1/ioport.1" '[ -f "$scratch/prefix/share/man/man1/ioport.1" ]'

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null) || { echo "FAIL - cpack"; exit 1; }
deb=$(ls "$scratch"/package/ioport_*_"$arch".deb 2>/dev/null)
check "cpack makes ioport_VERSION_$arch.deb" '[ -f "$deb" ]'
[ -f "$deb" ] || exit 1
field() { dpkg-deb -f "$deb" "$1"; }
check "Package is ioport" '[ "$(field Package)" = ioport ]'
check "Architecture is $arch" '[ "$(field Architecture)" = "$arch" ]'
check "Version is set" '[ -n "$(field Version)" ]'
check "Maintainer is a name and an address" 'field Maintainer | grep -Eq "^[^<]+ <[^@ ]+@[^> ]+>$"'
check "Section is utils" '[ "$(field Section)" = utils ]'
check "Description has a summary and a long text" '[ "$(field Description | wc -l)" -ge 3 ]'
check "Depends on nothing (static)" '[ -z "$(field Depends)" ]'
contents=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
check "holds usr/bin/ioport, executable, owned by root" 'echo "$contents" | grep -q "^-rwxr-xr-x root/root ./usr/bin/ioport$"'
check "holds the compressed man page" 'echo "$contents" | grep -q " ./usr/share/man/man1/ioport.1.gz$"'
check "holds copyright and changelog" 'echo "$contents" | grep -q "/doc/ioport/copyright$" && echo "$contents" | grep -q "/doc/ioport/changelog.gz$"'
mkdir "$scratch/unpacked" && dpkg-deb -x "$deb" "$scratch/unpacked"
check "the packed executable is the right width" \
    'readelf -h "$scratch/unpacked/usr/bin/ioport" | grep -q "Class: *$( [ "$arch" = i386 ] && echo ELF32 || echo ELF64)"'
if command -v lintian >/dev/null; then
    lintian --no-tag-display-limit "$deb" >"$scratch/lintian" 2>/dev/null
    cat "$scratch/lintian"
    check "lintian reports no errors" '! grep -q "^E:" "$scratch/lintian"'
else
    echo "FAIL - lintian is not installed"
    fail=1
fi
exit $fail
