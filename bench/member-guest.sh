# SPDX-License-Identifier: ISC
# Inside the amd64 VM: what the port list costs a member of the access
# group. The same writes to port 888 as a member, through the executable
# before the list (/second) and through this one with the default list,
# each with the file capability, in alternating rounds.
. /guest-lib.sh # the user
echo 'ioport:x:50:user' >>/etc/group
mkdir -p /usr/local/bin /usr/local/etc/ioport
mount -t tmpfs -o mode=755 tmpfs /usr/local/bin
cp /usr/local/share/ioport-byte/ports /usr/local/etc/ioport/ports
for name in before:/second/ioport listed:/bin/ioport; do
    copy=/usr/local/bin/${name%%:*}
    cp "${name#*:}" "$copy" && chgrp ioport "$copy" && chmod 0750 "$copy" && set_capability "$copy"
done
cat >/tmp/rounds.sh <<'ROUNDS'
now() { cut -d' ' -f1 /proc/uptime | tr -d .; } # hundredths of a second
calls=500
for round in 1 2 3 4 5 6 7 8 9 10 11; do
    line="round $round:"
    for program in before listed; do
        start=$(now)
        i=0
        while [ $i -lt $calls ]; do /usr/local/bin/$program 888 $((i & 255)) || exit 1; i=$((i + 1)); done
        line="$line $program $(($(now) - start))0 ms"
    done
    echo "$line"
done
ROUNDS
su -s /bin/sh user -c 'sh /tmp/rounds.sh' >/tmp/rounds || { echo "a member's write failed"; exit 1; }
cat /tmp/rounds
sort -n -k4 /tmp/rounds | sed -n 6p | awk '{ print "median: before", $4, "ms" }'
sort -n -k7 /tmp/rounds | sed -n 6p | awk '{ print "median: listed", $7, "ms" }'
awk '{ print $7 / $4 }' /tmp/rounds | sort -n | sed -n 6p | awk '{ printf "median of the rounds'"'"' ratios: listed / before = %.3f\n", $1 }'
