# SPDX-License-Identifier: ISC
# Several processors: the port permission belongs to the process, and the
# kernel loads it into whichever processor runs it. Successive calls pinned
# to different processors (busybox's taskset), and a root write and a user
# read taking turns on the same one: a processor that just ran a privileged
# process must not lend its permission to the next.
. /guest-lib.sh
cpus=$(nproc)
plan $((cpus * 4 + 1))
[ "$cpus" -ge 2 ] && ok "$cpus processors" || fail "only $cpus processor"
cpu=0
while [ $cpu -lt "$cpus" ]; do
    next=$(((cpu + 1) % cpus)) byte=$((cpu * 16 + 5))
    run taskset -c $cpu ioport 888 $byte; expect "root writes $byte on processor $cpu" 0
    run taskset -c $next ioport 888;      expect "and reads it back on processor $next" $byte
    run taskset -c $cpu su -s /bin/sh user -c 'exec ioport 888'
    expect_report "a user right after root on processor $cpu is refused" 216
    [ "$(port_via_dev 888)" = $byte ] && ok "processor $cpu: the refused user changed nothing" ||
        fail "processor $cpu: port 888 holds $(port_via_dev 888), not $byte"
    cpu=$((cpu + 1))
done
summary
