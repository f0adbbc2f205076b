# SPDX-License-Identifier: ISC
# What the Debian system's themes share (tests/package/system/*.sh, each run
# as root on a system of its own that boot-system.sh booted): the results
# (tap.sh), the program's state, logins, the packages in /test (this
# version's and its source package, a newer one in /test/new, 1.3.0 and
# 1.4.0 in /test/old), and install_packages, every theme's first case.
. /test/tap.sh
# The program's state after a failed check; the seconds since boot after
# each, to see where a slow run spends them. The cases boot-system.sh was
# asked for (IOPORT_CASES there) are in /test/cases.
check_failed() { program_state; }
check_ended() { echo "# at $(cut -d' ' -f1 /proc/uptime) s"; }
[ ! -s /test/cases ] || IOPORT_CASES=$(cat /test/cases)
# The program the themes check: the packages' (a theme may name another).
program=/usr/bin/ioport
program_state() {
    echo "# $(stat -c '%U:%G %a' "$program" 2>&1) caps '$(getcap "$program" 2>&1)'" \
        "override '$(dpkg-statoverride --list "$program")' group '$(getent group ioport)'"
    [ ! -s /tmp/err ] || sed 's/^/# err: /' /tmp/err
}
# as USER COMMAND: a login shell of USER, as a person gets one.
as() { runuser -l "$1" -c "$2"; }
answer() {
    echo "ioport-byte ioport-byte/group-access boolean $1" | debconf-set-selections &&
        DEBIAN_FRONTEND=noninteractive dpkg-reconfigure ioport-byte
}
mode() { stat -c '%U:%G %a' "$program"; }
caps() { getcap "$program" | sed 's/^[^ ]* //'; }
override() { dpkg-statoverride --list "$program"; }
port888() { dd if=/dev/port bs=1 skip=888 count=1 2>/dev/null | od -An -tu1 | tr -d ' '; }
locks() { stat -c "%U:%G %a" /run/ioport; }
# What is under /etc, but the group files: the maintainer scripts may add
# the group there, and nothing else. etc_changed: what changed since the
# last etc_mark.
etc_state() {
    find /etc -xdev \( -type f -o -type l \) ! -name group ! -name gshadow ! -name group- ! -name gshadow- \
        -printf '%p %m %u %g %s %T@\n' | sort
}
etc_mark() { etc_state >/tmp/etc.before; }
etc_changed() { etc_state | diff /tmp/etc.before - | grep '^[<>]' | tee -a /tmp/err; }
deb=$(ls /test/ioport-byte_*_amd64.deb) builtin_deb=$(ls /test/ioport-byte-builtin_*_amd64.deb)
newer="/test/new/ioport-byte_99.0.0_amd64.deb /test/new/ioport-byte-builtin_99.0.0_amd64.deb"
export DEBIAN_FRONTEND=noninteractive

# why NAME USER STATUS CAUSE COMMAND...: USER's ioport-why, through
# COMMAND (a login shell's command line), ends with STATUS and its
# "usable:" or "not usable:" line begins with CAUSE.
why() {
    as "$2" "$5" >/tmp/why 2>&1
    status=$? want=$3 cause=$4
    check "$1: status $3, $4..." '[ $status = $want ] && grep -q "^$cause" /tmp/why || { sed "s/^/# /" /tmp/why; false; }'
}
# yes_install PACKAGE...: apt installs them with the answer yes.
yes_install() {
    echo "ioport-byte ioport-byte/group-access boolean true" | debconf-set-selections &&
        apt-get install -y "$@" >/tmp/apt.log 2>&1
}
# not_listed PORT: the last refusal's first line, in /tmp/err, names PORT
# as left out of the list.
not_listed() { [ "$(head -n 1 /tmp/err)" = "ioport: port $1 is not in /etc/ioport/ports (ioport-why $1 tells what to do)" ]; }
# hold_program: a member's process opens the program on descriptor 8 and
# keeps it while the administrator acts; run_held: then it runs the file it
# holds through /proc/self/fd/8, to write 77 to port 888, and leaves its
# status in $got (called in this shell, whose child the process is, not in
# a command substitution, whose wait would not wait for it). A member who
# cannot open the program leaves $got empty.
hold_program() {
    rm -f /tmp/go /tmp/held /tmp/holding
    runuser -u member -- sh -c 'exec 8</usr/bin/ioport && : >/tmp/holding
        while [ ! -e /tmp/go ]; do sleep 0.1; done; /proc/self/fd/8 888 77 2>/dev/null; echo $? >/tmp/held' &
    while [ ! -e /tmp/holding ] && kill -0 $! 2>/dev/null; do sleep 0.1; done
}
run_held() { : >/tmp/go; wait; got=$(cat /tmp/held 2>/dev/null); }
# install_packages: two users (member is made one of the group by the
# themes that need it), this version in an archive of its own, as a user's
# apt would offer it (only its list is fetched: the machine is offline),
# and both packages installed from it: every theme's first case.
install_packages() {
    useradd --create-home member && useradd --create-home other
    mkdir /test/repo && cp "$deb" "$builtin_deb" /test/ioport-byte*_i386.deb /test/repo/ &&
        (cd /test/repo && apt-ftparchive packages . >Packages) &&
        echo "deb [trusted=yes] file:/test/repo ./" >/etc/apt/sources.list.d/test.list &&
        apt-get update -o Dir::Etc::SourceList=/dev/null >/dev/null 2>&1
    etc_mark
    # Done whatever IOPORT_CASES selects: every later case needs it.
    apt-get install -y "$deb" "$builtin_deb" >/tmp/apt.log 2>&1
    installed=$?
    check "apt-get installs both packages, offline" '[ $installed = 0 ]'
}
# end_theme: the last logs after a failure, and the results.
end_theme() {
    [ "$tap_failed" = 0 ] || { echo "# the last apt and reconfigure logs:"; sed 's/^/# /' /tmp/apt.log /tmp/reconfigure.log 2>/dev/null; }
    echo "# $((tap_count - tap_failed)) passed, $tap_failed failed"
    finish
}
