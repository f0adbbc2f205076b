#!/bin/sh
# SPDX-License-Identifier: ISC
# docs/recipes.md's blocks that need a real system, each taken from the
# document as a user would paste it: the systemd service (its unit, a
# system user, the copy without the capability), and the audit rules, whose
# record names both widths' requests and who made them.
# Run it alone: ctest --preset tests -R 'package.debian12-system.recipes$'
. /test/guest-lib.sh
plan 6
install_packages
answer true >/tmp/reconfigure.log 2>&1
usermod -a -G ioport member
. /test/recipes.sh
recipe_block systemd-unit /test/recipes.md >/etc/systemd/system/lpt-status.service
recipe_block audit-rules /test/recipes.md >/tmp/audit-rules
recipe_block audit-search /test/recipes.md >/tmp/audit-search

# The service reads the status register with the capability the unit
# gives, unbound by the list: the parallel port's 889 never reads 216.
useradd --system lpt
install -D -m 0755 /usr/bin/ioport /usr/local/lib/lpt/ioport
check "the recipe's systemd service reads the status register as its user, with the unit's capability" \
    'systemctl daemon-reload && systemctl start lpt-status &&
     journal=$(journalctl -u lpt-status -o cat) &&
     printf "%s\n" "$journal" | grep -Eq "^status ([0-9]|[0-9][0-9]|1[0-9][0-9]|20[0-9]|21[0-57-9]|2[2-5][0-9])$" &&
     ! printf "%s\n" "$journal" | grep -q "Runtime error"'

# The audit rules, then a member's call (64-bit, through the file
# capability) and root's call of the i386 build: one record each, of its
# width, naming its user.
dpkg-deb -x /test/ioport-byte_*_i386.deb /tmp/i386
check "auditd runs, and the recipe's rules go in" \
    'systemctl is-active -q auditd && sh /tmp/audit-rules && [ "$(auditctl -l | grep -c "key=ioport")" = 2 ]'
as member "ioport 888 5" && /tmp/i386/usr/bin/ioport 888 6
sleep 1
records=$(sh /tmp/audit-search 2>&1)
check "the record has the member's 64-bit ioperm" \
    'printf "%s\n" "$records" | grep "arch=x86_64 syscall=ioperm " | grep -q " uid=member "'
check "and root's from the i386 build, through the 32-bit entry" \
    'printf "%s\n" "$records" | grep "arch=i386 syscall=ioperm " | grep -q " uid=root "'
# Kept for the next boot: the two lines as a rules file, loaded by augenrules.
auditctl -D >/dev/null
sed 's/^auditctl //' /tmp/audit-rules >/etc/audit/rules.d/ioport.rules
check "the two lines without auditctl, in /etc/audit/rules.d, load with augenrules" \
    'augenrules --load >/tmp/err 2>&1 && [ "$(auditctl -l | grep -c "key=ioport")" = 2 ]'
end_theme
