#!/bin/sh
# SPDX-License-Identifier: ISC
# The bash builtin with the kernel's real ioperm (the host counts its
# writes in QEMU's record: one a call).
# QEMU's record: 5 writes of 165 to port 888
# Run it alone: ctest --preset tests -R 'package.debian12-system.builtin$'
. /test/guest-lib.sh
install_packages

# The bash builtin, as root: five writes and a read through the printer's
# data register (the host counts the writes in QEMU's record); then a child
# of the same shell, made unprivileged, is refused: the shell gave its
# access back, so the child inherits none.
builtin="enable -f /usr/lib/bash/ioport ioport"
check "the package holds the bash builtin" '[ -f /usr/lib/bash/ioport ]'
check "the builtin writes and reads back the data register" \
    'bash -c "$builtin && for n in 1 2 3 4 5; do ioport 888 165 || exit 1; done; ioport 888; [ \$? = 165 ]"'
check "after the builtin, an unprivileged child of that shell is refused" \
    'bash -c "$builtin && ioport 888 7 && setpriv --reuid=other --regid=other --clear-groups ioport 888" 2>/tmp/err;
     [ $? = 216 ] && grep -q "^Runtime error 216 at" /tmp/err'
check "after a builtin probe, an unprivileged child of that shell is refused" \
    'bash -c "$builtin && ioport && setpriv --reuid=other --regid=other --clear-groups ioport 888" 2>/tmp/err;
     [ $? = 216 ] && grep -q "^Runtime error 216 at" /tmp/err'
# A shell its parent started with access to port 888 keeps it: after the
# builtin's calls there, an unprivileged child still writes the port; and a
# user's shell with that grant reads and writes through the builtin.
check "a shell started with a grant keeps it through builtin calls, for its children too" \
    '/test/with_port 888 bash -c "$builtin && ioport 888 3 && ioport 888; [ \$? = 3 ] && ioport 888 4 && ioport &&
         setpriv --reuid=other --regid=other --clear-groups ioport 888 9" 2>/tmp/err && [ "$(port888)" = 9 ]'
check "a user's shell with a grant reads and writes through the builtin" \
    '[ "$(/test/with_port 888 setpriv --reuid=member --regid=member --clear-groups \
          bash -c "$builtin && ioport 888 5 && ioport 888; echo \$?" 2>/tmp/err)" = 5 ] && [ ! -s /tmp/err ]'
check "the builtin, as an ordinary user: 216 and the reason, the shell lives on" \
    '[ "$(as member "bash -c '\''$builtin; ioport 888 7; echo \$?'\''" 2>/tmp/err)" = 216 ] &&
     grep -q "^ioport: port 888: access refused (Operation not permitted)$" /tmp/err'

# What the builtin's shell lives through, with the kernel's real ioperm:
# three arguments write (the third ignored); refusals in a row as a user;
# a SIGSEGV the shell holds blocked and pending stays so; the probe answers
# right through a storm of trapped signals; and another loadable's grant is
# used and kept (an unprivileged child still reads the port), its give-back
# followed by asking again, never by a dead shell.
check "the builtin with three arguments writes the second, ignores the third" \
    'bash -c "$builtin && ioport 888 77 third" && [ "$(port888)" = 77 ]'
check "the builtin, as a user: five refusals in a row, 216 each, the shell lives on" \
    '[ "$(as member "bash -c '\''$builtin; for i in 1 2 3 4 5; do ioport 888 7; printf \"%s \" \$?; done; echo on'\''" \
          2>/tmp/err)" = "216 216 216 216 216 on" ] && [ "$(grep -c "access refused (Operation not permitted)" /tmp/err)" = 5 ]'
# The shell reads its own state, in one pass (mapfile: read alone seeks back
# after each line, and /proc makes the file anew at each seek): a child in
# a pipeline would see it with SIGCHLD blocked while bash waits.
check "a SIGSEGV the shell holds blocked and pending stays so through the builtin's calls" \
    '/test/with_signals 11 11 - bash -c "$builtin && ioport 888 8 && ioport 888; echo \$?
          mapfile -t lines </proc/\$\$/status
          for line in \"\${lines[@]}\"; do case \$line in SigPnd:*|ShdPnd:*|SigBlk:*) printf \"%s%s \" \$line;; esac
          done" >/tmp/err 2>&1
     [ "$(cat /tmp/err)" = "8
SigPnd:0000000000000400 ShdPnd:0000000000000000 SigBlk:0000000000000400 " ]'
check "300 probes as root under a storm of trapped USR1: every answer 0" \
    '[ "$(bash -c "$builtin; trap : USR1; (while kill -USR1 \$\$ 2>/dev/null; do :; done) & storm=\$!
          wrong=0; for i in \$(seq 300); do ioport || wrong=\$((wrong + 1)); done; kill \$storm; echo \$wrong")" = 0 ]'
check "another loadable's grant is used and kept, its give-back followed by asking again" \
    'bash -c "$builtin && enable -f /test/portgrant portgrant && portgrant 888 1 && ioport 888 11 &&
          setpriv --reuid=other --regid=other --clear-groups ioport 888; [ \$? = 11 ] || exit 1
          portgrant 888 0 && ioport 888 12 && ioport 888; [ \$? = 12 ] || exit 1
          setpriv --reuid=other --regid=other --clear-groups ioport 888; [ \$? = 216 ]" 2>/tmp/err'
end_theme
