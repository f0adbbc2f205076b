#!/bin/sh
# SPDX-License-Identifier: ISC
# A kernel locked down for integrity (what UEFI Secure Boot turns on):
# ioport-why names it, to root and to a member; root's probe is refused;
# docs/recipes.md's /dev/port block is refused too, and says so, as the
# document says (the host finds its byte nowhere in QEMU's record of the
# port writes).
# kernel command line: lockdown=integrity
# QEMU's record: 0 writes of 90 to port 888
# Run it alone: ctest --preset tests -R 'package.debian12-system.lockdown$'
. /test/guest-lib.sh
install_packages
answer true >/tmp/reconfigure.log 2>&1
usermod -a -G ioport member
check "the kernel is locked down for integrity" 'grep -q "\[integrity\]" /sys/kernel/security/lockdown'
why "root, under lockdown" root 1 "not usable: the kernel is locked down (integrity" "ioport-why"
why "a member, under lockdown" member 1 "not usable: the kernel is locked down (integrity" "ioport-why 888"
check "what lifts it is where it comes from: the kernel's command line" \
    'grep -q "^what to do: boot without lockdown= on the kernel.s command line" /tmp/why || { sed "s/^/# /" /tmp/why; false; }'
why "a member under lockdown and no_new_privs" member 1 "not usable: the kernel is locked down (integrity" "setpriv --no-new-privs ioport-why"
check "hears both causes" 'grep -q "^not usable: this session runs with no_new_privs" /tmp/why || { sed "s/^/# /" /tmp/why; false; }'
check "root's probe is refused: status 1" 'ioport; [ $? = 1 ]'
. /test/recipes.sh
recipe_block dev-port /test/recipes.md >/tmp/dev-port
check "the /dev/port recipe, as root: refused aloud, a status other than 0, nothing read" \
    '! out=$(base=888 sh /tmp/dev-port 2>/tmp/err) && [ -z "$out" ] && grep -q "Operation not permitted" /tmp/err'
end_theme
