#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Facts the packages, the install and the examples share, each with one
# home, checked wherever a file that cannot read its home writes it again:
# the version (CMakeLists.txt), the packages' name (cmake/install.cmake),
# the access group's name (debian/postinst, which makes it), the examples'
# lock directory (examples/shared.sh, whose lock() uses it), the examples'
# names, locks and ports (examples/table), the install
# policy (packaging/access.sh), the number of the Debian release the VMs'
# system is (scripts/lib/archive.sh), and the system themes' names. Needs
# no package built.
# Usage: check-facts.sh SOURCE-DIR
top=$(cd "$1" && pwd)
. "$(dirname "$0")/../lib/tap.sh"
. "$top/scripts/lib/package.sh"
package=$(sed -n 's/^set(IOPORT_PACKAGE \(.*\))$/\1/p' "$top/cmake/install.cmake")
version=$(package_version "$top")
group=$(sed -n 's/^group=//p' "$top/debian/postinst")
directory=$(sed -n 's/^lock_directory=//p' "$top/examples/shared.sh")
recipe=$(package_recipe "$top")
check "the version, the packages' name, the group and the lock directory are read from their homes" \
    '[ -n "$version" ] && [ -n "$package" ] && [ -n "$group" ] && [ -n "$directory" ]'
check "debian/control's source and packages, and the RPM's Name, are $package" \
    '[ "$(grep "^\(Source\|Package\):" "$top/debian/control" | tr "\n" " ")" = "Source: $package Package: $package Package: $package-builtin " ] &&
     [ "$(sed -n "s/^Name: *//p" "$recipe")" = "$package" ]'
check "debian/rules takes the licence out of $package's documentation directory" \
    'grep -q "^	rm debian/tmp/usr/share/doc/$package/LICENSE$" "$top/debian/rules"'

check "debian/changelog names the version" \
    '[ "$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)" = "$version" ]'
check "the RPM recipe's Version and its newest changelog entry name it" \
    '[ "$(sed -n "s/^Version: *//p" "$recipe")" = "$version" ] &&
     sed -n "/^%changelog/,\$p" "$recipe" | grep -m1 "^\* " | grep -q " - $version-1$"'
check "README's file names carry it" \
    '[ "$(grep -o "$package[-_][0-9.]*[0-9]" "$top/README.md" | cut -c$((${#package} + 2))- | sort -u)" = "$version" ]'

# The group: made by the RPM's sysusers.d file, named by its recipe, owner
# of the lock directory and locks in both packages' tmpfiles.d lines, and
# the directory written as the install from source writes it. The locks
# are those of the examples' own devices, the table's (examples/table;
# that each example takes the lock its row names is the examples' jobs
# test).
. "$top/tests/lib/examples.sh"
table=$top/examples/table
ports=$(example_locks "$table" | tr '\n' ' ' | sed 's/ $//')
line="d $directory 0755 root $group -
$(for port in $ports; do echo "f $directory/ioport-$port.lock 0640 root $group -"; done)"
check "the table gives the examples' locks ($ports)" '[ -n "$ports" ]'
check "the install takes the examples and their locks from the table, and lists none of its own" \
    'grep -q "^file(STRINGS \${CMAKE_SOURCE_DIR}/examples/table " "$top/cmake/install.cmake" &&
     ! grep -qE "^ *set\(IOPORT_(EXAMPLES|LOCK_PORTS) [^\"]" "$top/cmake/install.cmake"'
check "the RPM's sysusers.d file makes the group" \
    '[ "$(grep -v "^#" "$top/packaging/rpm/$package.sysusers")" = "g $group -" ]'
check "the RPM recipe names it once, as access_group" \
    'grep -qx "%global access_group $group" "$recipe" && ! grep -q "root,$group)" "$recipe"'
for file in debian/$package.tmpfiles packaging/rpm/$package.tmpfiles; do
    lines=$(grep -v "^#" "$top/$file")
    check "$file's lines are the directory's and its locks'" '[ "$lines" = "$line" ]'
done
check "the install from source makes the same directory" \
    'grep -qx "set(IOPORT_LOCK_DIR $directory)" "$top/cmake/install.cmake"'
check "and debian/postrm's purge removes it" 'grep -q "^    rm -rf \"\$state\" $directory$" "$top/debian/postrm"'

# The install policy: one home, packaging/access.sh. Every maintainer
# script and every scriptlet that acts takes it whole, and none defines one
# of its functions again.
policy=$(sed -n 's/^\([a-z_]*\)() {.*/\1/p' "$top/packaging/access.sh" | tr '\n' ' ')
check "the policy's functions are read from their home ($policy)" '[ -n "$policy" ]'
for name in $policy; do
    again=$(cd "$top" && grep -l "^ *$name() *{" debian/* "$recipe" cmake/* 2>/dev/null | tr '\n' ' ')
    check "$name is defined in packaging/access.sh alone${again:+ (also in: $again)}" '[ -z "$again" ]'
done
# It shares the scripts' variables: it sets none of theirs (a loop's read
# once emptied postinst's group).
own=$(sed 's/#.*//; s/cap_sys_rawio=ep//' "$top/packaging/access.sh" | grep -oE '(^|[[:space:];&|({])[a-z_][a-z0-9_]*=|read -r [a-z0-9_ ]*' |
    sed 's/^read -r //; s/^[[:space:];&|({]*//; s/=$//' | tr ' ' '\n' | grep -vxE 'access_[a-z0-9_]*|gid|_|' | sort -u | tr '\n' ' ')
check "the policy sets no variable but its own, named access_..., and \$gid${own:+ (also: $own)}" '[ -z "$own" ]'
for script in preinst prerm postinst postrm; do
    check "debian/$script takes the policy" 'grep -qx "#IOPORT_ACCESS#" "$top/debian/$script"'
done
check "no line of the policy begins with %, which rpm would read as a section of its recipe" \
    '! grep -q "^%" "$top/packaging/access.sh"'
check "each scriptlet of the RPM's that acts takes it (%pre, %preun, %post, %posttrans)" \
    '[ "$(awk "/^%(pre|preun|post|posttrans)\$/ { name = \$1 } /^%\\(cat %\\{SOURCE2\\}\\)\$/ { print name }" "$recipe" |
         tr "\n" " ")" = "%pre %preun %post %posttrans " ]'

# The docs' lists of the examples, and the port list's default, which
# names the ports of each: every row of the table, in its order. The man
# page's is made of it when the tree is configured.
names=$(example_names "$table" | tr '\n' ' ')
written=$(sed -n '/^\.Sh EXAMPLES$/,/^\.Sh /p' "$top/man/ioport.1.in" | sed -n 's/^\.It Nm \([a-z]\)/\1/p' | tr '\n' ' ')
check "man/ioport.1.in's list of the examples is the table's, made by the install, none written by hand" \
    'grep -qx "@IOPORT_EXAMPLES_LIST@\.El" "$top/man/ioport.1.in" && [ -z "$written" ]'
readme=$(sed -n '/^## Examples$/,/^## /s/^    examples\/\([^ ]*\) .*/\1/p' "$top/README.md" | tr '\n' ' ')
check "README's examples are the table's, in order" '[ "$readme" = "$names" ]'
while IFS='|' read -r name lock args ranges what; do
    for range in $ranges; do
        listed=$(grep -E "^(# )?$range( |$)" "$top/etc/ioport/ports")
        check "etc/ioport/ports has a line of the ports of $name, $range" '[ -n "$listed" ]'
    done
    check "etc/ioport/ports names $name" 'grep -qE "[ (]$name([,):]|$)" "$top/etc/ioport/ports"'
done <<ROWS
$(example_rows "$table")
ROWS

# The Debian release the system image, the chroots and the testbeds are
# made of (archive.sh's VM_SUITE and its number VM_RELEASE): the kernel
# list's kernels of that suite and the system's test are named after it.
read -r suite number < <(bash -c ". '$top/scripts/lib/vm.sh' && echo \"\$VM_SUITE \$VM_RELEASE\"")
names=$(bash -c ". '$top/scripts/lib/vm.sh' && echo \"\$VM_KERNEL_LIST\"" | awk -v suite="$suite" '$2 == suite { print $1 }')
check "the kernels of $suite are named debian$number-..." \
    '[ -n "$names" ] && ! echo "$names" | grep -qv "^debian$number-"'
check "and the Debian system's tests are package.debian$number-system.THEME" \
    'grep -q "^  set(name package.debian$number-system.\${theme})$" "$top/tests/package/CMakeLists.txt"'

# A theme name that is no theme fails, never runs its prefix's theme (only
# piuparts' NAME-ANSWER share a file).
for name in upgrade-1.5 install-typo; do
    said=$(bash "$top/tests/package/system/boot-system.sh" /tmp /nonexistent "$name" 2>&1)
    status=$?
    check "boot-system.sh refuses the theme $name" '[ $status = 2 ] && [ "$said" = "no such theme: $name" ]'
done

# Every other lock directory that a script or a document names is this one.
# The one earlier versions had, /run/lock/ioport, is named only to take it
# away (the policy, the maintainer scripts, the tests) or as history.
others=$(cd "$top" && grep -rhE '/run/(lock/)?ioport\b' README.md man docs cmake debian/*.tmpfiles packaging/rpm \
    scripts examples | grep -vE 'earlier versions|the old /run/lock' | grep -oE '/run/(lock/)?ioport\b' | sort -u)
check "every lock directory named elsewhere is $directory (found: ${others//$'\n'/ })" '[ "$others" = "$directory" ]'
finish
