#!/bin/sh
# SPDX-License-Identifier: ISC
# piuparts: install and purge in a chroot of its own (the package's
# dependencies already in it, apt offline), nothing left behind, with the
# question answered as the theme's name says (piuparts-no, piuparts-yes).
# Its scripts answer the question before the install and check after it
# that the answer took effect. Its chroot is of this system's release.
# Run it alone: ctest --preset tests -R 'package.debian12-system.piuparts-no$'
. /test/guest-lib.sh
install_packages
apt-get purge -y ioport-byte ioport-byte-builtin >/tmp/apt.log 2>&1
case $(cat /test/theme) in
piuparts-yes) answer=true expected="root:ioport 750 cap_sys_rawio=ep" ;;
piuparts-no) answer=false expected="root:root 755 " ;;
*) echo "piuparts.sh: no such theme: $(cat /test/theme) (piuparts-yes or piuparts-no)"; exit 2 ;;
esac
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
scripts=/tmp/piuparts-$answer
mkdir -p "$scripts"
cat >"$scripts/pre_install_answer" <<EOF
#!/bin/sh
echo "ioport-byte ioport-byte/group-access boolean $answer" | debconf-set-selections
EOF
cat >"$scripts/post_install_access" <<EOF
#!/bin/sh
state="\$(stat -c '%U:%G %a' /usr/bin/ioport) \$(getcap /usr/bin/ioport | sed 's/^[^ ]* //')"
[ "\$state" = "$expected" ] || { echo "ioport is \$state, not $expected"; exit 1; }
EOF
chmod +x "$scripts"/*
# The system's root (a tmpfs of half the memory) is mostly taken by the
# system itself: piuparts unpacks its chroot in a tmpfs of its own.
mkdir /srv/piuparts && mount -t tmpfs tmpfs /srv/piuparts
piuparts --tmpdir /srv/piuparts --basetgz /test/piuparts-base.tar.gz --keep-sources-list --no-eatmydata -d "$suite" \
    --scriptsdir "$scripts" -l "/tmp/piuparts-$answer.log" "$deb" "$builtin_deb" >/dev/null 2>&1
status=$?
[ $status = 0 ] || tail -25 "/tmp/piuparts-$answer.log" | sed 's/^/# /'
check "piuparts: install and purge with the answer $answer, access as that answer says (status $status)" \
    '[ $status = 0 ] && grep -q "PASS: All tests." "/tmp/piuparts-$answer.log"'
end_theme
