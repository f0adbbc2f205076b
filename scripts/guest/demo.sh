# SPDX-License-Identifier: ISC
# The tool at work on a real kernel: the transcript scripts/demo shows (a
# copy of one is in docs/testing.md).
# Runs inside the VM (busybox sh); the prompt shows who runs each command.
. /guest-lib.sh

# show PROMPT COMMAND: prints the command as typed, then what it printed and
# its exit status.
show() {
    prompt=$1 command=$2
    echo "$prompt $command; echo \$?"
    if [ "$prompt" = "root#" ]; then
        sh -c "$command" 2>&1
    else
        as_user sh -c "$command" 2>&1
    fi
    echo "$?"
}

export PATH="$PATH:/examples"
echo "Linux $(uname -r) on $(uname -m), emulated PC hardware"
echo
echo "May this process use the parallel port (888 to 890)?"
show 'root#' 'ioport'
show 'user$' 'ioport'
echo
echo "Write 90 to the parallel port's data register, read it back."
show 'root#' 'ioport 888 90'
show 'root#' 'ioport 888'
echo
echo "A CMOS memory round trip: cell 72 through index port 112, data port 113."
show 'root#' 'ioport 112 72 && ioport 113 42'
show 'root#' 'ioport 112 72 && ioport 113'
echo
echo "A bad argument is named, and nothing is touched."
show 'root#' 'ioport 888 256'
echo
echo "Without access the processor refuses the port instruction."
show 'user$' 'ioport 888'
echo
echo "A whole job: an example script prints a line on the parallel port's printer."
show 'root#' 'echo "Hello from ioport, one byte at a time." | lpt-print'
