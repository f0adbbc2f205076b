# SPDX-License-Identifier: ISC
# The installed man page against the installed program: the page is made
# when the build is configured, and must name the port list the program was
# built to read, or an administrator edits a list the program never reads.
# check_page_list NAME PAGE PROGRAM: the list's path, as strings(1) finds it
# in PROGRAM, is the one PAGE's FILES section gives for the list, and the
# only list path the page names anywhere. PAGE may be gzipped.
# files_section PAGE: the source of PAGE's FILES section.
page_text() { case $1 in *.gz) gzip -dc "$1" ;; *) cat "$1" ;; esac; }
files_section() { page_text "$1" | sed -n '/^\.Sh FILES/,/^\.Sh /p'; }
check_page_list() {
    read_list=$(strings -a "$3" | grep -x '/.*/ioport/ports')
    files_list=$(files_section "$2" | grep -B1 "^the ports members of the group may use$" | sed -n 's/^\.It Pa //p')
    named=$(page_text "$2" | grep -o '/[^ ]*/ioport/ports' | sort -u)
    check "$1: the man page names the list the program reads (${read_list:-none found})" \
        '[ -n "$read_list" ] && [ "$files_list" = "$read_list" ] && [ "$named" = "$read_list" ]'
}
