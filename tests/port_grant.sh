#!/bin/bash
# SPDX-License-Identifier: ISC
# Who the port list binds and how it fails closed, on this host: the
# executable made setgid root in a scratch tmpfs stands in for the file
# capability (both make the kernel mark the exec as raising privileges) and
# runs as nobody, without CAP_SYS_RAWIO; strace (as root, -u nobody, so
# that the setgid bit holds) records every request and answers open, statx
# and read as told. The list's path is built into the executable: the
# scratch tmpfs goes over /usr/local in a mount namespace of this test's own.
# Usage: port_grant.sh EXECUTABLE LIST-PATH STATX-MASK (as root; skipped
# otherwise)
exe=$1 list=$2 statx_mask=$3
export LC_ALL=C.UTF-8 LANGUAGE=
. "$(dirname "$0")/lib/tap.sh"
. "$(dirname "$0")/lib/expect.sh"
if [ "$(id -u)" != 0 ] || [[ $list != /usr/local/* ]] || ! command -v strace >/dev/null; then
    echo "# needs root, strace and a list under /usr/local (this one: $list)"
    exit 77
fi
if [ -z "$IOPORT_IN_NAMESPACE" ]; then
    # A package build's chroot may not be a mount of its own to make private.
    unshare --mount --propagation private true 2>/dev/null || { echo "# needs a mount namespace of its own"; exit 77; }
    IOPORT_IN_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi
mount -t tmpfs -o mode=755 tmpfs /usr/local || exit 1
mkdir -p "${list%/*}" /usr/local/bin
tool=/usr/local/bin/ioport
cp "$exe" "$tool" && chmod 2755 "$tool" || exit 1
trace=/usr/local/trace
report="Runtime error 216 at "

# put [MODE [OWNER]] <TEXT: the list, as root's, mode 0644 unless told.
put() { rm -rf "$list"; cat >"$list"; chmod "${1:-0644}" "$list"; chown "${2:-root}" "$list"; }
# nobody_runs [INJECT] ARGUMENT...: the tool as nobody, traced; INJECT is
# strace's inject= answer for one system call ("read:error=EIO"), or -.
nobody_runs() {
    inject=$1
    shift
    strace -qq -u nobody -o "$trace" -e trace=ioperm,iopl,open,statx,read \
        ${inject:+-e inject="$inject"} "$tool" "$@" >/usr/local/out 2>/usr/local/err
    status=$?
    first=$(head -n 1 /usr/local/err)
}
# A request turns access on; a refused port's access is turned off.
# (strace writes the numbers in hexadecimal.)
asked() { grep -q '^ioperm([^,]*, [^,]*, 1)' "$trace"; }
dropped() { grep -q "^ioperm($(printf '0x%x' "$1"), 0x1, 0)" "$trace" && grep -q '^iopl(0)' "$trace"; }
read_list() { grep -q "^open(\"$list\"" "$trace"; }
# nobody_got NAME STATUS FIRST-LINE ASKED: the last nobody_runs's status,
# first line of standard error (a prefix of it for a report; empty: nothing
# at all) and whether it asked the kernel for a port (yes/no); nothing on
# standard output.
nobody_got() {
    local name=$1 want=$2 line=$3 want_asked=$4 got_asked=no
    asked && got_asked=yes
    if [ "$status" = "$want" ] && [[ $first == "$line"* ]] && [ "$got_asked" = "$want_asked" ] &&
        [ ! -s /usr/local/out ] && { [ -n "$line" ] || [ ! -s /usr/local/err ]; }; then
        ok "$name"
    else
        fail "$name: status $status (want $want), asked $got_asked (want $want_asked), stderr: $(cat /usr/local/err)"
    fi
}
none="; no port is granted"
renamed="(write a new list and rename it into place)"
writable="writable by group or others $renamed"
dir_writable="writable by group or others (make it root's alone, then write a new list and rename it into place)"

# The kernel of this host has no ioperm: a request that is made is
# refused, so a named port ends in the report too; the trace tells them apart.
printf '# printer\n888-890\n' | put
nobody_runs "" 888 5;   nobody_got "a named port is asked for" 216 "$report" yes
nobody_runs "" 889;     nobody_got "a port inside a named range too" 216 "$report" yes
nobody_runs "" 112;     nobody_got "a port the list leaves out is refused, not asked for" 216 \
                       "ioport: port 112 is not in $list$(advice 112)" no
grep -q "^$report" /usr/local/err && ok "and the report follows the line" || fail "no report: $(cat /usr/local/err)"
# Access the process was started with (a parent's ioperm or iopl) is
# turned off first, so the refused port is never reached; where that
# fails, the call ends at once with 216 and no instruction.
dropped 112 && ok "and any access to port 112 it inherited is turned off" || fail "not dropped: $(cat "$trace")"
nobody_runs ioperm:error=EPERM 112; nobody_got "where that cannot be done, status 216 after the line alone" 216 \
                       "ioport: port 112 is not in $list$(advice 112)" no
[ "$(wc -l </usr/local/err)" = 1 ] && ok "with no report, as no instruction ran" || fail "more: $(cat /usr/local/err)"
nobody_runs iopl:error=EPERM 112;   nobody_got "the same where iopl cannot be lowered" 216 "ioport: port 112 is not in $list$(advice 112)" no
nobody_runs ioperm:error=ENOSYS 112; nobody_got "a kernel without ioperm had none to give: the report follows" 216 \
                       "ioport: port 112 is not in $list$(advice 112)" no
grep -q "^$report" /usr/local/err && ok "(its report)" || fail "no report: $(cat /usr/local/err)"
nobody_runs "" 112 256; nobody_got "a bad byte is named before the list is read" 2 \
                       "$LargeByte" no
read_list && fail "the list was read for a bad byte" || ok "the list is not read for a bad byte"
nobody_runs "" 1024;    nobody_got "a bad port too" 2 "$LargePort" no
nobody_runs "";         nobody_got "the probe asks when the list names 888 to 890" 1 "" yes
printf '888-889\n' | put
nobody_runs "";         nobody_got "and answers 1 without asking or a word when it does not" 1 "" no

# Every way the list can be wrong grants nothing and names the file.
cases=(
    "missing@rm -f \$list@$list: does not exist$none"
    "owned by a user@printf '888-890\n' | put 0644 nobody@$list: not owned by root$none"
    "writable by its group@printf '888-890\n' | put 0664@$list: $writable$none"
    "writable by all@printf '888-890\n' | put 0646@$list: $writable$none"
    "with a second name@printf '888-890\n' | put; ln \$list /usr/local/other@$list: has more than one name $renamed$none"
    "a hard link to a root-owned list@printf '0-1023\n' >/usr/local/other; rm -f \$list; ln /usr/local/other \$list@$list: has more than one name $renamed$none"
    "unreadable@printf '888-890\n' | put 0600@$list: cannot be opened$none"
    "a directory@rm -f \$list; mkdir \$list@$list: not a regular file$none"
    "a FIFO (no wait for a writer)@rm -rf \$list; mkfifo -m 0644 \$list@$list: not a regular file$none"
    "over 4096 bytes@{ echo 888-890; head -c 4096 /dev/zero | tr '\0' '#'; } | put@$list: larger than 4096 bytes$none"
    "a bad line@printf '# ok\n888-890\n890-888\n' | put@$list:3: range reversed (FIRST above LAST)$none"
    "a line too long@{ printf '888-890 #'; head -c 300 /dev/zero | tr '\0' x; echo; } | put@$list:1: line too long (more than 255 bytes)$none"
)
for c in "${cases[@]}"; do
    IFS='@' read -r name setup line <<<"$c"
    eval "$setup"
    nobody_runs "" 888 5; nobody_got "a list $name refuses a named port" 216 "ioport: $line$(advice 888)" no
    nobody_runs "";       nobody_got "and the probe, with its line" 1 "ioport: $line$(advice)" no
    rm -rf "$list" /usr/local/other
done

# Only root could have put the list where it is: no link, and every
# directory from / down root's and writable by root alone. A member who can
# write one could put there a link to any root-owned file that reads as a
# list (a wide one is what an attacker would pick).
dir=${list%/*} above=${list%/*/*}
printf '0-1023\n' >/usr/local/wide && chmod 0644 /usr/local/wide
cases=(
    "the list a link to a root-owned list@rm \$list; ln -s /usr/local/wide \$list@$list: a symbolic link"
    "its directory writable by its group@chmod 0775 \$dir@$list: $dir: $dir_writable"
    "its directory writable by all, sticky@chmod 1777 \$dir@$list: $dir: $dir_writable"
    "its directory a user's@chown nobody \$dir@$list: $dir: not owned by root"
    "a directory above a user's@chown nobody \$above@$list: $above: not owned by root"
    "a directory above writable by its group@chmod 0775 \$above@$list: $above: $dir_writable"
    "its directory a link to a root-owned one@mv \$dir /usr/local/real; ln -s /usr/local/real \$dir@$list: $dir: a symbolic link"
    "a directory above a file@rm -rf \$above; touch \$above@$list: $above: not a directory"
    "its directory missing@rm -rf \$dir@$list: does not exist"
)
for c in "${cases[@]}"; do
    IFS='@' read -r name setup line <<<"$c"
    mkdir -p "$dir" && printf '888-890\n' | put
    eval "$setup"
    nobody_runs "" 888 5; nobody_got "a list with $name refuses a named port" 216 "ioport: $line$none$(advice 888)" no
    nobody_runs "";       nobody_got "and the probe, with its line" 1 "ioport: $line$none$(advice)" no
    rm -rf "$above" /usr/local/real
done
mkdir -p "$dir"

# The limit is the list's size: 4096 bytes read, 4097 refused (a list of
# lines of 255 bytes, the line limit, after the one that names 888-890).
filler() { head -c 254 /dev/zero | tr '\0' '#'; echo; }
sized() { { echo 888-890; for _ in $(seq 16); do filler; done; head -c $(($1 - 4088 - 1)) /dev/zero | tr '\0' '#'; echo; } | put; }
sized 4096
nobody_runs "" 888 5; nobody_got "a list of exactly 4096 bytes is read" 216 "$report" yes
sized 4097
nobody_runs "" 888 5; nobody_got "one of 4097 is refused" 216 "ioport: $list: larger than 4096 bytes$none$(advice 888)" no
# A list that grows between statx and the read (a byte appended while the
# read waits) is no whole one, however full it was: 4096 bytes, then 4097.
# The byte goes in a second after the tool holds the list open, never by
# the clock alone: under load the tool may not have reached it by then.
grow_when_open() {
    local fd
    for _ in $(seq 400); do
        for fd in /proc/[0-9]*/fd/*; do # (-ef: no process per descriptor)
            [ ! "$fd" -ef "$list" ] || { sleep 1; printf '#' >>"$list"; return; }
        done
        sleep 0.05
    done
}
sized 4096
grow_when_open &
nobody_runs read:delay_enter=5000000 888 5
wait
nobody_got "a 4096-byte list that grows while it is read is refused" 216 "ioport: $list: changed while it was read$none$(advice 888)" no

# The kernel's own answers, given by strace: statx examines each directory
# first ("/" and one per "/" after it), then the list.
printf '888-890\n' | put
slashes=${list//[^\/]/}
for c in "open:error=EACCES|cannot be opened" "statx:error=EIO:when=$((${#slashes} + 1))|cannot be examined" \
    "statx:error=EACCES|/: cannot be examined" "statx:error=EACCES:when=3|/usr/local: cannot be examined" \
    "read:error=EIO|cannot be read" "read:retval=3|changed while it was read" \
    "read:retval=20|changed while it was read"; do
    nobody_runs "${c%%|*}" 888 5
    nobody_got "$c: a refusal grants nothing" 216 "ioport: $list: ${c#*|}$none$(advice 888)" no
done

# A filesystem whose statx leaves out what the checks read (the type, the
# mode or the owner, which would read as 0, root; the list's link count or
# size), on every directory and the list: nothing is trusted. (The tracer
# records no calls: no request is judged by the line alone.)
for c in "1|/: cannot be examined" "2|/: cannot be examined" "8|/: cannot be examined" "4|cannot be examined" \
    "0x200|cannot be examined"; do
    : >"$trace"
    "$statx_mask" "${c%%|*}" "$tool" 888 5 >/usr/local/out 2>/usr/local/err
    status=$? first=$(head -n 1 /usr/local/err)
    nobody_got "statx's mask without ${c%%|*}: a refusal grants nothing" 216 "ioport: $list: ${c#*|}$none$(advice 888)" no
done
: >"$trace"
"$statx_mask" 0 "$tool" 888 5 >/usr/local/out 2>/usr/local/err
status=$? first=$(head -n 1 /usr/local/err)
nobody_got "statx's whole mask, through the same tracer: the list grants" 216 "$report" no

# Started with descriptors 0 to 2 closed: each is opened on /dev/null
# before anything else, so the list is read on a descriptor above them and
# the line is written, not lost or written into the list; where that cannot
# be done, status 1 and no request.
closed() {
    strace -qq -u nobody -o "$trace" -e trace=open,write,ioperm ${1:+-e inject="$1"} \
        sh -c 'exec "$0" 112 <&- >&- 2>&-' "$tool"
    status=$?
}
closed
for d in 0 1 2; do
    grep -Eq "^open\(\"/dev/null\", O_RDWR\|O_NOCTTY\) += $d$" "$trace" && ok "descriptor $d closed: opened on /dev/null" ||
        fail "descriptor $d closed: $(cat "$trace")"
done
grep -Eq "^open\(\"$list\", .*\) += ([3-9]|[1-9][0-9]+)$" "$trace" && grep -q "^write(2, \"ioport: port 112 is not in .*) = [1-9]" "$trace" &&
    [ "$status" = 216 ] && ok "and the list is read on a descriptor above 2, the line written, status 216" ||
    fail "closed descriptors: status $status, $(cat "$trace")"
closed open:error=EACCES:when=1
[ "$status" = 1 ] && ! asked && ! read_list && ok "/dev/null refused: status 1, no list read, no request" ||
    fail "/dev/null refused: status $status, $(cat "$trace")"
# Under a descriptor limit below 3 poll cannot ask after all three: each is
# asked after alone, and the list then cannot be opened, which the line says.
for limit in 1 2; do
    strace -qq -u nobody -o "$trace" -e trace=ioperm,open sh -c 'ulimit -n "$1" && exec "$0" 888 5' "$tool" "$limit" \
        >/usr/local/out 2>/usr/local/err
    status=$? first=$(head -n 1 /usr/local/err)
    nobody_got "with RLIMIT_NOFILE $limit, the list's own answer: cannot be opened" 216 "ioport: $list: cannot be opened$none$(advice 888)" no
done

# Root is not bound (without CAP_SYS_RAWIO: the bounding set limits what its
# exec gets); every other caller the exec raised is, whatever it held
# before: an inheritable CAP_SYS_RAWIO (as pam_cap gives a login) would
# otherwise unbind a member whose own shell cannot ask for a port.
rm -f "$list"
setpriv --bounding-set=-sys_rawio "$tool" 888 5 2>/usr/local/err
status=$? first=$(head -n 1 /usr/local/err)
[[ $status = 216 && $first == "$report"* ]] && ok "root is not bound: no list, no line" ||
    fail "root: status $status, $(cat /usr/local/err)"
# A user's exec the kernel did not raise (a plain copy) is not bound either:
# the list is for those the file's privilege raised.
cp "$exe" /usr/local/bin/plain && chmod 0755 /usr/local/bin/plain
setpriv --reuid=65534 --regid=65534 --clear-groups /usr/local/bin/plain 888 5 2>/usr/local/err
status=$? first=$(head -n 1 /usr/local/err)
[[ $status = 216 && $first == "$report"* ]] && ok "a user's exec of a plain copy is not bound: no list, no line" ||
    fail "a user's plain copy: status $status, $(cat /usr/local/err)"
# (Only a bounding set that holds the capability lets it be inheritable.)
for who in "--inh-caps=+sys_rawio|a caller holding CAP_SYS_RAWIO as inheritable" "--inh-caps=-all|a caller without it"; do
    if [[ $who = --inh-caps=+* ]] && ! (($(printf '%d' "0x$(awk '/^CapBnd/ { print $2 }' /proc/self/status)") >> 17 & 1)); then
        skip "${who#*|}: not in this bounding set"
        continue
    fi
    setpriv "${who%%|*}" --reuid=65534 --regid=65534 --clear-groups "$tool" 888 5 2>/usr/local/err
    first=$(head -n 1 /usr/local/err)
    [ "$first" = "ioport: $list: does not exist$none$(advice 888)" ] && ok "${who#*|} is bound" ||
        fail "${who#*|}: $(cat /usr/local/err)"
done
finish
