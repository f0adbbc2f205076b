#!/bin/sh
# SPDX-License-Identifier: ISC
# The package's own autopkgtest, run by autopkgtest here.
# Run it alone: ctest --preset tests -R 'package.debian12-system.autopkgtest$'
. /test/guest-lib.sh
install_packages
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1

# The package's own autopkgtest, run by autopkgtest on this machine itself
# (its null runner): the machine is the VM, made for this run and thrown
# away after it, so the restrictions that ask for a machine of the tests'
# own hold, though autopkgtest cannot know it.
autopkgtest --ignore-restrictions=isolation-machine,breaks-testbed /test/ioport-byte_*.dsc "$deb" "$builtin_deb" \
    -- null >/tmp/autopkgtest.log 2>&1
status=$?
sed -n '/@@@@ summary/,+4p' /tmp/autopkgtest.log | sed 's/^/# /'
[ $status = 0 ] || tail -20 /tmp/autopkgtest.log | sed 's/^/# /'
check "autopkgtest runs the package's four tests, every one a pass (status $status)" \
    '[ $status = 0 ] && [ "$(sed -n "/@@@@ summary/,+4p" /tmp/autopkgtest.log | grep -c " PASS$")" = 4 ]'
check "and the packages purge after it" 'apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1'

end_theme
