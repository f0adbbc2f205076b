#!/bin/sh
# SPDX-License-Identifier: ISC
# Quick checks of the blocks docs/recipes.md marks "recipe: NAME", taken
# from the document as a user would paste it: the set -e read under busybox
# sh, dash and bash, and the pauses in bash, against the examples' stand-in
# for the tool (tests/examples/ioport); the systemd unit by systemd-analyze
# verify, the playbook by ansible-playbook --syntax-check, the shell blocks
# by sh -n; with "vm", the /dev/port block and the set -e read as root in a
# VM, judged by the tool's own read. The proof is the Debian system, where
# every block runs (tests/package/system/recipes.sh, lockdown.sh).
# A block the document no longer has fails too.
# Usage: check-recipes.sh SOURCE-DIR [vm BUILD-DIR]
top=$(cd "$1" && pwd)
. "$top/tests/lib/tap.sh"
. "$top/tests/lib/recipes.sh"
doc=$top/docs/recipes.md
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
# recipe NAME: the block, in $scratch/NAME.
recipe() {
    recipe_block "$1" "$doc" >"$scratch/$1"
    [ -s "$scratch/$1" ] || { fail "docs/recipes.md has no block \"recipe: $1\""; return 1; }
}

if [ "${2-}" = vm ]; then
    { recipe dev-port && recipe read-set-e; } || { finish; exit; }
    # The /dev/port block writes 90 (octal 132) at 888 and reads it back;
    # the tool's read says what the port holds. Only root may open
    # /dev/port. The set -e read, under busybox sh, gives what the tool's
    # read gives of the status register.
    cat >"$scratch/guest.sh" <<GUEST
. /guest-lib.sh
ioport 888 7
cat >/tmp/dev-port <<'RECIPE'
$(cat "$scratch/dev-port")
RECIPE
cat >/tmp/read-set-e <<'RECIPE'
$(cat "$scratch/read-set-e")
RECIPE
got=\$(base=888 sh /tmp/dev-port 2>&1 | tr -d " ")
ioport 888; held=\$?
check "the /dev/port recipe writes and reads port 888 as root" '[ "\$got" = 90 ] && [ "\$held" = 90 ]'
check "a user may not open /dev/port" 'as_user dd if=/dev/port bs=1 count=1 2>&1 | grep -q "Permission denied"'
ioport 889; byte=\$?
out=\$(sh /tmp/read-set-e 2>&1)
check "the set -e read gives the status register's byte and goes on" '[ \$? = 0 ] && [ "\$out" = "status register: \$byte" ]'
summary
GUEST
    "$top/tests/vm/boot-vm" debian13-amd64 "$3" "$scratch/guest.sh"
    exit
fi

# The examples' stand-in plays the hardware: the status register holds 127.
FAKE=$scratch/fake
export FAKE
mkdir "$FAKE" && : >"$FAKE/log" && echo 127 >"$FAKE/read-889"
PATH=$top/tests/examples:$PATH
if recipe read-set-e; then
    for shell in "busybox sh" dash bash; do
        out=$($shell "$scratch/read-set-e" 2>&1)
        check "[$shell] the set -e read gives the byte 127 and goes on" '[ $? = 0 ] && [ "$out" = "status register: 127" ]'
    done
fi
# bash's loadable sleep pauses in the shell: a sleep on PATH must never run.
# The ioport builtin needs a real kernel (the Debian system's theme): here
# the stand-in takes its place.
if recipe bash-pauses; then
    check "the bash pauses load both builtins" \
        'grep -qx "enable -f /usr/lib/bash/sleep sleep" "$scratch/bash-pauses" &&
         grep -qx "enable -f /usr/lib/bash/ioport ioport" "$scratch/bash-pauses"'
    sed -i '\#^enable -f /usr/lib/bash/ioport ioport$#d' "$scratch/bash-pauses"
    mkdir "$scratch/bin" && printf '#!/bin/sh\necho ran >>"$FAKE/sleep"\n' >"$scratch/bin/sleep" && chmod 755 "$scratch/bin/sleep"
    : >"$FAKE/log"
    PATH=$scratch/bin:$PATH bash "$scratch/bash-pauses" >"$scratch/out" 2>&1
    check "the bash pauses: eight writes, no sleep process" \
        '[ $? = 0 ] && [ "$(grep -c "^888 " "$FAKE/log")" = 8 ] && [ ! -e "$FAKE/sleep" ] ||
         { sed "s/^/# /" "$scratch/out"; false; }'
fi
# A unit systemd-analyze finds nothing in, not even a warning.
if recipe systemd-unit; then
    cp "$scratch/systemd-unit" "$scratch/lpt-status.service"
    out=$(systemd-analyze verify "$scratch/lpt-status.service" 2>&1)
    check "systemd-analyze verify finds nothing in the unit" '[ $? = 0 ] && [ -z "$out" ]'
fi
if recipe ansible; then
    cp "$scratch/ansible" "$scratch/playbook.yml"
    out=$(ANSIBLE_LOCAL_TEMP=$scratch/ansible-tmp ANSIBLE_HOME=$scratch/ansible-home \
        ansible-playbook -i lab, --syntax-check "$scratch/playbook.yml" 2>&1)
    check "ansible-playbook --syntax-check takes the playbook" '[ $? = 0 ] # what it said: $out'
fi
for name in container dev-port clock; do
    recipe "$name" && check "sh -n takes the $name block" 'sh -n "$scratch/$name"'
done
finish
