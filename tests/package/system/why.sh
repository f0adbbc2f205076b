#!/bin/sh
# SPDX-License-Identifier: ISC
# ioport-why against what ioport does, state by state on a real system: in
# each, the same user, groups, flags, capabilities, filter or unit run
# ioport-why PORT and then ioport PORT 77, and root reads the port back.
# ioport-why's verdict must agree with whether the write landed, ioport
# must end with the row's status, and each expected line must begin one of
# ioport-why's (several where several causes hold).
# Run it alone: ctest --preset tests -R 'package.debian12-system.why$'
. /test/guest-lib.sh
. /test/recipes.sh
# SETUP|NAME|PORT|IOPORT'S STATUS|EXPECTED LINES (" && " between them)|HOW
# SETUP runs as root first, and every state is set back after its row; HOW
# runs a command line, written @, in the state. The list names 888 to 890
# and 1023 (the first serial port's scratch register, which reads back);
# 767 is the second one's, which it leaves out.
states=$(cat <<'STATES'
:|root|888|0|usable: root is granted port 888|sh -c '@'
:|root, a port outside 888 to 890|1023|0|usable: root is granted port 1023|sh -c '@'
:|root with a user's PERL5OPT and PERL5LIB, as su without - keeps them|888|0|usable: root is granted port 888|PERL5OPT=-Mevil PERL5LIB=/tmp/evil sh -c '@'
:|a member, a listed port|888|0|usable: ioport 888 works for you here|as member '@'
:|a member, a listed port outside 888 to 890|1023|0|usable: ioport 1023 works for you here|as member '@'
:|a member, a port the list leaves out|767|216|not usable: /etc/ioport/ports does not name port 767|as member '@'
:|a user outside the group, in a login shell (dash: 127)|888|127|not usable: you may not run /usr/bin/ioport (mode 750; the shell says Permission denied|as other '@'
:|the same in bash|888|126|not usable: you may not run /usr/bin/ioport (mode 750; the shell says Permission denied|as other 'bash -c "@"'
:|a user outside the group, a link to /etc/shadow first on PATH, where sh is bash: no group to join named|888|126|not usable: you may not run /etc/shadow (mode 640), which is not the installed program (/usr/bin/ioport)|as other 'PATH=$HOME/bin:$PATH /tmp/in-bash @'
:|a member with a copy of the program|888|216|not usable: /home/member/copy/ioport carries no capability|as member 'PATH=$HOME/copy:$PATH @'
:|a member with a copy that keeps the capability on a nosuid mount|888|216|not usable: /mnt/nosuid/ioport lies on a filesystem mounted nosuid|as member 'PATH=/mnt/nosuid:$PATH @'
:|a member under no_new_privs|888|216|not usable: this session runs with no_new_privs|as member 'setpriv --no-new-privs @'
:|a member in a user namespace of its own|888|216|not usable: this session is in a user namespace|as member 'unshare -Ur @'
:|a member without CAP_SYS_RAWIO in the bounding set|888|126|not usable: CAP_SYS_RAWIO is not in this session's capability bounding set|setpriv --bounding-set=-sys_rawio runuser -l member -c '@'
:|root without CAP_SYS_RAWIO in the bounding set|888|126|not usable: CAP_SYS_RAWIO is not in this session's capability bounding set|setpriv --bounding-set=-sys_rawio sh -c '@'
:|root in a user namespace, without CAP_SYS_RAWIO in its bounding set there: both causes|888|126|not usable: this session is in a user namespace && not usable: CAP_SYS_RAWIO is not in|unshare -Ur setpriv --bounding-set=-sys_rawio sh -c '@'
:|a member under a seccomp filter refusing ioperm, installed by root|888|216|not usable: a seccomp filter or security module of this session refuses ioperm for port 888|/test/ioperm_answers --root 1 runuser -l member -c '@'
:|the same, a port outside 888 to 890|1023|216|not usable: a seccomp filter or security module of this session refuses ioperm for port 1023|/test/ioperm_answers --root 1 runuser -l member -c '@'
:|root under that filter|1023|216|not usable: a seccomp filter or security module of this session refuses ioperm for port 1023|/test/ioperm_answers --root 1 sh -c '@'
:|a member under a seccomp filter that kills on ioperm|888|159|not usable: a seccomp filter of this session kills a process that calls ioperm|/test/ioperm_answers --root kill runuser -l member -c '@'
chmod 0664 /etc/ioport/ports|a member, a list the group may write|888|216|not usable: the port list grants nothing, and ioport says: ioport: /etc/ioport/ports: writable by group or others (write a new list and rename it into place); no port is granted|as member '@'
chmod 0600 /etc/ioport/ports|a member, a list of mode 0600|888|216|not usable: the port list grants nothing, and ioport says: ioport: /etc/ioport/ports: cannot be opened; no port is granted && what to do: an administrator makes /etc/ioport/ports readable by everyone (sudo chmod 0644 /etc/ioport/ports)|as member '@'
list 888|a member, a list naming 888 alone|888|0|usable: ioport 888 works for you here|as member '@'
list 888|the same, 889 left out|889|216|not usable: /etc/ioport/ports does not name port 889|as member '@'
answer false >/tmp/reconfigure.log 2>&1|a member, the administrator's answer no|888|216|not usable: the installed /usr/bin/ioport carries no capability|as member '@'
:|the recipe's service, its user lpt, with the copy it makes|888|0|usable: this session's own CAP_SYS_RAWIO|service lpt 'PATH=/usr/local/lib/lpt:$PATH @'
:|the recipe's service, its user lpt, with the installed program|888|126|not usable: you may not run /usr/bin/ioport (mode 750; the shell says Permission denied: status 126, or 127 from dash): it is for root and the group ioport, and this session holds CAP_SYS_RAWIO itself|service lpt '@'
:|the recipe's service as a member, with the installed program|888|0|usable: ioport 888 works for you here|service member '@'
:|the same, a port the list leaves out|767|216|not usable: /etc/ioport/ports does not name port 767|service member '@'
STATES
)
install_packages
answer true >/tmp/reconfigure.log 2>&1
usermod -a -G ioport member
useradd --create-home late
useradd --system lpt

# list PORTS...: the list, as an administrator writes it: a new file
# renamed into place.
list() {
    printf '%s\n' "$@" >/etc/ioport/ports.new && chmod 0644 /etc/ioport/ports.new &&
        mv /etc/ioport/ports.new /etc/ioport/ports
}
set_port() { printf "\\$(printf %o "$2")" | dd of=/dev/port bs=1 seek="$1" count=1 conv=notrunc 2>/dev/null; }
get_port() { dd if=/dev/port bs=1 skip="$1" count=1 2>/dev/null | od -An -tu1 | tr -d ' '; }
# service USER COMMAND: COMMAND in a service of the recipe's unit, as USER:
# its [Service] settings but its own command, under systemd itself (bash,
# as a unit's shell line should not depend on dash's 127).
recipe_block systemd-unit /test/recipes.md | sed -n '/^\[Service\]/,$p' |
    grep -v '^\[\|^#\|^$\|^User=\|^Type=\|^ExecStart=' >/tmp/unit-settings
service() {
    printf '%s\n' "$2" >/tmp/service.sh
    { printf '[Service]\nType=oneshot\nUser=%s\n' "$1" && cat /tmp/unit-settings &&
        printf 'StandardOutput=truncate:/tmp/service.out\nStandardError=inherit\nExecStart=/bin/bash /tmp/service.sh\n'; } \
        >/run/systemd/system/why-state.service
    systemctl daemon-reload && systemctl start why-state 2>/dev/null
    cat /tmp/service.out
    return "$(systemctl show -p ExecMainStatus --value why-state)"
}
# The programs the rows put first on PATH: a copy without the capability,
# one that keeps it on a nosuid mount, and the recipe's copy.
as member 'mkdir -p $HOME/copy && cp /usr/bin/ioport $HOME/copy/'
mkdir -p /mnt/nosuid && mount -t tmpfs -o nosuid tmpfs /mnt/nosuid && cp -a /usr/bin/ioport /mnt/nosuid/ &&
    setcap cap_sys_rawio=ep /mnt/nosuid/ioport
install -D -m 0755 /usr/bin/ioport /usr/local/lib/lpt/ioport
as other 'mkdir -p $HOME/bin && ln -s /etc/shadow $HOME/bin/ioport'
# ioport-why under bash, as where /bin/sh is bash: dash's command -v passes
# over a file the user may not run, bash's takes it.
printf '#!/bin/sh\ncase $1 in ioport-why) shift; exec bash /usr/bin/ioport-why "$@" ;; esac\nexec "$@"\n' >/tmp/in-bash &&
    chmod 0755 /tmp/in-bash
# What perl would load from a caller's environment, were it let.
mkdir -p /tmp/evil && echo 'open(my $f, ">", "/tmp/evil-ran"); 1;' >/tmp/evil/evil.pm && chmod -R a+rX /tmp/evil

# The judgement of one state; the last ioport-why's answer is in /tmp/why.
judge() {
    setup=$1 name=$2 port=$3 want=$4 lines=$5 how=$6
    list 888-890 1023
    eval "$setup"
    in_state "ioport-why $port" >/tmp/why 2>&1
    why=$?
    set_port "$port" 0
    in_state "ioport $port 77" >/tmp/ioport.err 2>&1
    got=$?
    landed=no
    [ "$(get_port "$port")" != 77 ] || landed=yes
    verdict=1
    case $lines in usable:*) verdict=0 ;; esac
    check "$name: ioport-why $port says \"${lines%% && *}...\" ($verdict), and ioport $port 77 ends $want, landed: $([ $verdict = 0 ] && echo yes || echo no)" \
        '[ $why = $verdict ] && [ $got = $want ] && { [ $verdict:$landed = 0:yes ] || [ $verdict:$landed = 1:no ]; } && begins_lines "$lines" ||
         { echo "# ioport-why: status $why; ioport: status $got, landed: $landed, $(head -c 300 /tmp/ioport.err)"; sed "s/^/# /" /tmp/why; false; }'
    [ -n "$(caps)" ] || answer true >/tmp/reconfigure.log 2>&1
}
in_state() { how_now=$(printf '%s\n' "$how" | sed "s|@|$1|"); eval "$how_now" </dev/null; }
# begins_lines "LINE && LINE...": each begins a line of /tmp/why.
begins_lines() {
    rest=$1
    while [ -n "$rest" ]; do
        line=${rest%% && *}
        awk -v line="$line" 'index($0, line) == 1 { found = 1 } END { exit !found }' /tmp/why || return 1
        [ "$line" != "$rest" ] || return 0
        rest=${rest#*" && "}
    done
}
# (Not a pipe: the loop's checks must count in this shell.)
printf '%s\n' "$states" >/tmp/states
while IFS='|' read -r setup name port want lines how; do
    judge "$setup" "$name" "$port" "$want" "$lines" "$how"
done </tmp/states
list 888-890 1023
umount /mnt/nosuid
check "perl took nothing from the caller's environment" '[ ! -e /tmp/evil-ran ]'

# Root's answer comes from the installed program, never from one that a
# directory early on PATH holds.
mkdir -p /tmp/early && printf '#!/bin/sh\n: >/tmp/early-ran\n' >/tmp/early/ioport && chmod 0755 /tmp/early/ioport
why "root with another ioport early on PATH" root 0 "usable: root is granted port 112" "PATH=/tmp/early:\$PATH ioport-why 112"
check "and that one never ran" '[ ! -e /tmp/early-ran ]'
# A session that began before the user joined the group keeps its groups:
# both answers come from that session.
rm -f /tmp/go /tmp/why-late /tmp/why.status /tmp/ioport.status
set_port 888 0
runuser -u late -- sh -c 'while [ ! -e /tmp/go ]; do sleep 0.1; done; ioport-why >/tmp/why-late 2>&1; echo $? >/tmp/why.status
    ioport 888 77 2>/dev/null; echo $? >/tmp/ioport.status' &
sleep 1
usermod -a -G ioport late
: >/tmp/go
wait
check "a member whose session began before they joined: status 1, log in again; ioport ends 127 (dash), nothing written" \
    '[ "$(cat /tmp/why.status)" = 1 ] && grep -q "^not usable: you were added to the group ioport after this session began" /tmp/why-late &&
     [ "$(cat /tmp/ioport.status)" = 127 ] && [ "$(get_port 888)" = 0 ] ||
     { sed "s/^/# /" /tmp/why-late; echo "# ioport: $(cat /tmp/ioport.status)"; false; }'
end_theme
