#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The set-up scripts fail loudly: a failing step ends the command non-zero,
# names itself and keeps its log, and leaves no ready marker behind; another
# apt is waited for; the VM tests are never mistaken for absent; a tree made
# without what it is for is never cached; the mirror is a Debian archive or
# nothing. Runs the scripts' own functions with stand-ins for the network.
# Usage: check-setup.sh SOURCE-DIR
set -uo pipefail
top=$(cd "$1" && pwd)
. "$(dirname "$0")/../lib/tap.sh"
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
# lib COMMANDS: runs them in a fresh bash with the libraries loaded, as the
# scripts do (set -euo pipefail), with TMPDIR in the scratch directory.
lib() {
    TMPDIR=$scratch/tmp IOPORT_VM_CACHE=$scratch/cache bash -c \
        "set -euo pipefail; . '$top/scripts/lib/common.sh'; . '$top/scripts/lib/vm.sh'; $1"
}

# A step whose function fails in the middle, with more commands after.
mkdir -p "$scratch/tmp"
lib 'midway() { false; touch "$TMPDIR/reached"; }; step "a step that fails midway" midway; touch "$TMPDIR/after"' \
    >"$scratch/out" 2>&1
status=$?
log=$(sed -n 's/.*failed; the full log is \([^ ]*\)$/\1/p' "$scratch/out")
check "a step failing midway ends the command with status 1" '[ $status = 1 ]'
check "and goes no further, in the step or after it" '[ ! -e "$scratch/tmp/reached" ] && [ ! -e "$scratch/tmp/after" ]'
check "and names the step and a log that is kept" \
    'grep -q "^a step that fails midway \.\.\. failed" "$scratch/out" && [ -f "$log" ]'

# makes_nothing WHAT COMMANDS SAYS: with an empty cache, the commands
# (stand-ins, then a fetch) end with status 1, say SAYS (a pattern), and
# leave nothing in the cache but its lock: no ready marker, nothing made.
makes_nothing() {
    says=$3
    rm -rf "$scratch/cache"
    lib "$2" >"$scratch/out" 2>&1
    status=$?
    check "$1 ends with status 1" '[ $status = 1 ]'
    check "and says so, and caches nothing" \
        'grep -q "$says" "$scratch/out" && [ -z "$(ls "$scratch/cache" | grep -v "^lock$")" ]'
}

# The fetch, with each of its stages failing in turn (stand-ins replace the
# functions that reach the mirror).
for case in \
    "mirror:vm_debian_mirror() { return 1; }" \
    "suite:vm_debian_mirror() { echo file:///nowhere; }; vm_fetch_suite() { false; true; }" \
    "asset:vm_debian_mirror() { echo file:///nowhere; }; vm_fetch_suite() { touch \"\$1/new/vmlinuz-debian12-686\"; }; vm_unpack() { echo x >\"\$2\"; }"; do
    makes_nothing "fetch failing at the ${case%%:*} stage" "${case#*:}; fetch_vm_assets" "fetching .* failed; the full log is"
done
mkdir -p "$scratch/cache" && chmod 700 "$scratch/cache"
lib 'touch "$IOPORT_VM_CACHE/$VM_READY"; for a in $VM_ASSETS; do echo x >"$IOPORT_VM_CACHE/$a"; done
     rm "$IOPORT_VM_CACHE/busybox-amd64"; vm_assets_ready "$IOPORT_VM_CACHE"'
check "a ready marker with an asset missing is not taken as ready" '[ $? = 1 ]'

# Trees made by an mmdebstrap whose apt installed nothing (a stand-in that
# succeeds, leaving a tree or tarball of /etc alone): each is refused with
# the file it lacks.
for case in "fetch_debian_system:system" "fetch_build_chroot amd64:sbuild-" \
    "fetch_build_chroot i386:sbuild-" "fetch_package_trees:autopkgtest-"; do
    makes_nothing "${case%%:*} from an apt that installed nothing" \
        ". '$top/scripts/lib/system-image.sh'; . '$top/scripts/lib/package.sh'; cd '$top'
         vm_debian_mirror() { echo file:///nowhere; }
         mmdebstrap() {
             local target=\${*: -2:1}
             mkdir -p \"\$TMPDIR/empty/etc\"
             case \$target in *.tar*) tar -C \"\$TMPDIR/empty\" -czf \"\$target\" . ;; *) mkdir -p \"\$target/etc\" ;; esac
         }
         ${case%%:*}" "made ${case#*:}.* without usr/.* (did apt install anything?): not kept"
done

# Another apt or dpkg holding the package system (stand-ins for apt-get,
# lslocks and sleep): update, which does not wait for the lists' lock, is
# tried again while a lock is held, and the install waits through apt's own
# timeout; with no lock held, a failing update fails at once.
got=$(lib 'tries=0; sleep() { :; }; lslocks() { echo /var/lib/apt/lists/lock; }
           apt-get() { if [ "$1" = update ]; then tries=$((tries + 1)); [ $tries -ge 3 ]; else echo "$tries: $*"; fi; }
           apt_install cpio' 2>&1)
check "update tried again while another apt holds its lock, then the install waits for dpkg's" \
    '[ "$got" = "3: -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends cpio" ]'
lib 'sleep() { :; }; lslocks() { :; }; apt-get() { [ "$1" != update ]; }; apt_install cpio' >/dev/null 2>&1
check "an update that fails with no lock held fails the install at once" '[ $? = 1 ]'

# ctest's list is read whole: every one of 30 asks finds the VM tests.
misses=$(lib "cd '$top'; for i in \$(seq 30); do selects_tests -L vm || echo miss; done" 2>&1)
check "the VM tests are found every time (30 of 30)" '[ -z "$misses" ]'
check "and a label with no test selects none" "! lib \"cd '$top'; selects_tests -L no-such-label\""

# The mirror: a repository of another vendor listed first (its suite has no
# dash either) is passed over for the one whose Release Debian signed.
suite=$(lib 'echo "$VM_SUITE"')
release=$(ls /var/lib/apt/lists/*_dists_"$suite"_InRelease 2>/dev/null | head -1)
mkdir -p "$scratch/vendor/dists/$suite" "$scratch/debian/dists/$suite"
echo "Origin: Vendor" >"$scratch/vendor/dists/$suite/InRelease"
cat >"$scratch/sources" <<SOURCES
Types: deb
URIs: file://$scratch/vendor
Suites: nodistro
Components: main

deb [signed-by=/dev/null] file://$scratch/vendor $suite main
deb file://$scratch/debian $suite main
SOURCES
got=$(lib "vm_mirror_candidates '$scratch/sources'" 2>&1 | tr '\n' ' ')
check "every deb entry is a candidate, in order, once" '[ "$got" = "file://$scratch/vendor file://$scratch/debian " ]'
if [ -n "$release" ]; then
    cp "$release" "$scratch/debian/dists/$suite/InRelease"
    got=$(lib "vm_debian_mirror '$scratch/sources'" 2>&1)
    check "the mirror is the one Debian signed, not the first listed" '[ "$got" = "file://$scratch/debian" ]'
else
    skip "no Release file of $suite in apt's lists to sign a fixture archive"
fi
got=$(IOPORT_DEBIAN_MIRROR=file://$scratch/vendor lib "vm_debian_mirror '$scratch/sources'" 2>&1)
check "a mirror named by IOPORT_DEBIAN_MIRROR is checked too, with a clear error" \
    '[ "$got" = "no Debian archive found: file://$scratch/vendor serves $suite signed by /usr/share/keyrings/debian-archive-keyring.gpg; name one in IOPORT_DEBIAN_MIRROR" ]'

# The package builds take the tracked files as they stand, side by side: on
# a tree with a change not committed, four at once each get that change.
repo=$scratch/repo
mkdir -p "$repo" && git -C "$repo" init -q && echo 'project(ioport VERSION 9.9.9' >"$repo/CMakeLists.txt" &&
    echo committed >"$repo/file" && git -C "$repo" add . &&
    git -C "$repo" -c user.name=t -c user.email=t@t commit -qm t && echo changed >"$repo/file" || exit 1
for n in 1 2 3 4; do
    lib ". '$top/scripts/lib/package.sh'; cd '$repo'; package_sources '$scratch/sources-$n'" \
        >"$scratch/sources-$n.log" 2>&1 &
done
wait
got=$(cat "$scratch"/sources-[1-4]/ioport-byte-9.9.9/file 2>&1 | tr '\n' ' ')
check "four package sources made at once from a changed tree each hold the change" '[ "$got" = "changed changed changed changed " ]'

# KVM where a guest boots under it, software emulation elsewhere: a QEMU
# stand-in whose guest boots, or one whose guest never says so (a /dev/kvm
# that fails every guest, as on some machines); the answer kept; and
# IOPORT_VM_ACCEL deciding instead.
if [ -w /dev/kvm ]; then
    mkdir -p "$scratch/qemu" && rm -rf "$scratch/cache" && mkdir -m 700 "$scratch/cache" && echo x >"$scratch/cache/busybox-amd64"
    for boots in yes no; do
        printf '#!/bin/sh\nfor a; do case $a in file:*) [ %s = no ] || echo "booted under kvm" >"${a#file:}" ;; esac; done\n' \
            "$boots" >"$scratch/qemu/qemu-system-x86_64" && chmod 755 "$scratch/qemu/qemu-system-x86_64"
        rm -f "$scratch"/cache/accel-*
        got=$(PATH=$scratch/qemu:$PATH lib 'vm_accel; vm_accel' 2>&1 | tr '\n' ' ')
        want=tcg && [ $boots = no ] || want=kvm
        check "a guest that boots under KVM: $boots; the answer $want, twice, kept in the cache" \
            '[ "$got" = "$want $want " ] && [ "$(cat "$scratch"/cache/accel-*)" = $want ]'
    done
else
    skip "KVM's probe: no /dev/kvm here to open"
fi
got=$(IOPORT_VM_ACCEL=tcg lib 'vm_accel')
check "IOPORT_VM_ACCEL decides instead" '[ "$got" = tcg ]'

# A machine without mandoc, shellcheck or clang (hidden in a mount namespace
# of the check's own) still configures the suites, and the tests that need
# them fail naming the package to install, which scripts/test installs for
# their labels.
if [ "$(id -u)" = 0 ]; then
    unshare -m sh -c 'for tool in mandoc shellcheck clang++ clang++-14; do
            path=$(command -v $tool) && mount --bind /dev/null "$path"; done
        cmake -S "$1" -B "$2/tree" -DIOPORT_HOST_TESTS=ON -DIOPORT_I386_DIR="$1/build/i386"' \
        - "$top" "$scratch" >"$scratch/out" 2>&1
    check "a tree configures without mandoc, shellcheck and clang" '[ $? = 0 ] || { cat "$scratch/out"; false; }'
    for case in "man_page_lint:mandoc:man" "examples.shellcheck:shellcheck:lint" \
        "fuzz.decimal:clang:fuzz" "fuzz.port_list:clang:fuzz"; do
        test=${case%%:*} package=${case#*:} label=${package#*:} package=${package%:*}
        said=$(cd "$scratch/tree" && ctest -R "^$test\$" -L "$label" --output-on-failure 2>&1)
        check "and $test (label $label) fails: install Debian's $package" \
            'echo "$said" | grep -q "^[^ ]* was not found when this tree was configured: install Debian.s $package "'
    done
else
    skip "a tree without mandoc, shellcheck and clang: hiding them needs root"
fi

# boot-vm's usage names every option it takes.
usage=$("$top/tests/vm/boot-vm" 2>&1)
check "boot-vm without arguments ends with status 2" '[ $? = 2 ]'
for option in $(sed -n 's/^ *\(--[a-z-]*\)).*/\1/p' "$top/tests/vm/boot-vm"); do
    check "boot-vm's usage names $option" 'echo "$usage" | grep -q -- "^  $option "'
done
finish
