# SPDX-License-Identifier: ISC
# What `cmake --install` puts where, for a prefix of the user's choice and
# for the packages (included by the top CMakeLists.txt).

# The packages' name is not the command's: Debian's archive already holds a
# package named ioport, which an upgrade would put in our place.
# A fact, not a setting: the packages' files name it too.
set(IOPORT_PACKAGE ioport-byte)
include(GNUInstallDirs)
set(IOPORT_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${IOPORT_PACKAGE})
# The ports members of the access group may use: a list in the system
# configuration directory of the prefix configured (/etc for /usr), whose
# path the program is built with. Its default, 888-890, is installed as
# share/ioport-byte/ports; an install with the access group and the
# packages copy it there when no list is. On an upgrade from a version
# without the list, the packages write every port above it themselves: no
# installed file but the default reads as a list.
set(IOPORT_PORT_LIST ${CMAKE_INSTALL_FULL_SYSCONFDIR}/ioport/ports)
# The paths the scripts are built with (ioport-why, the install's steps)
# hold no blank or character a shell would read as more than a name.
foreach(path IN ITEMS "${IOPORT_PORT_LIST}" "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}")
  if(NOT path MATCHES "^[A-Za-z0-9_./+-]+$")
    message(FATAL_ERROR "ioport: ${path}: an install path may hold letters, digits and _ . / + - alone")
  endif()
endforeach()
target_compile_definitions(ioport PRIVATE IOPORT_PORT_LIST="${IOPORT_PORT_LIST}")
install(FILES etc/ioport/ports DESTINATION ${CMAKE_INSTALL_DATADIR}/${IOPORT_PACKAGE})
# Non-root use from source: with IOPORT_ACCESS_GROUP set, every install
# makes bin/ioport root:GROUP 0750 with CAP_SYS_RAWIO (run it as root),
# puts the default port list in place unless a list is there already, and
# makes the examples' lock directory root:GROUP 0755 with their locks
# root:GROUP 0640, now and, where systemd-tmpfiles reads the prefix's
# lib/tmpfiles.d, at each boot. The directory is a fact, not a setting: the
# examples name it too. What root does there, and what it refuses, is the
# packages' own policy, packaging/access.sh.
# The old file is disarmed and removed first. Removed, so that a capability
# never outlives the mode that guarded it: an unchanged file would be kept as
# it is, capability and all, and given mode 0755. The packages set up access
# their own way (their builds leave the group empty).
set(IOPORT_LOCK_DIR /run/ioport)
# The examples and the locks of their own devices (the first port of each),
# made with the directory so that a member's job finds them: both from the
# examples' table, one row an example (its header says what each column
# holds). An edit of it configures the tree again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/table)
file(STRINGS ${CMAKE_SOURCE_DIR}/examples/table IOPORT_EXAMPLE_ROWS REGEX "^[^#]")
# The man page's list of them is made of the names and their lines, as
# wide as the longest name.
set(IOPORT_EXAMPLES "")
set(IOPORT_LOCK_PORTS "")
set(IOPORT_EXAMPLES_LIST "")
set(IOPORT_EXAMPLES_WIDTH "")
foreach(row IN LISTS IOPORT_EXAMPLE_ROWS)
  # A lock's port as the examples name their locks: no leading zero, 0 to 1023.
  if(NOT row MATCHES "^([a-z0-9-]+)\\|(0|[1-9][0-9]?[0-9]?|10[01][0-9]|102[0-3])\\|[^|]*\\|[^|]*\\|([a-z][^|]*)$")
    message(FATAL_ERROR "ioport: examples/table: not a row of five columns, a name, a lock's port, ..., a line: ${row}")
  endif()
  list(APPEND IOPORT_EXAMPLES ${CMAKE_MATCH_1})
  list(APPEND IOPORT_LOCK_PORTS ${CMAKE_MATCH_2})
  string(APPEND IOPORT_EXAMPLES_LIST ".It Nm ${CMAKE_MATCH_1}\n${CMAKE_MATCH_3}\n")
  string(LENGTH "${CMAKE_MATCH_1}" length)
  string(LENGTH "${IOPORT_EXAMPLES_WIDTH}" widest)
  if(length GREATER widest)
    set(IOPORT_EXAMPLES_WIDTH ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES IOPORT_LOCK_PORTS)
list(SORT IOPORT_LOCK_PORTS COMPARE NATURAL)
set(IOPORT_ACCESS_GROUP "" CACHE STRING
    "Group whose members may use bin/ioport after `cmake --install` (empty: root alone)")
set(IOPORT_ACCESS_POLICY ${CMAKE_SOURCE_DIR}/packaging/access.sh)
# The group's name goes into root's install steps and the tmpfiles.d
# lines: a group's name, nothing a shell, CMake or tmpfiles could read as more.
if(IOPORT_ACCESS_GROUP AND NOT IOPORT_ACCESS_GROUP MATCHES "^[a-z_][a-z0-9_-]*$")
  message(FATAL_ERROR "ioport: IOPORT_ACCESS_GROUP: not a group's name (lower-case letters, digits, _ and -): ${IOPORT_ACCESS_GROUP}")
endif()
if(IOPORT_ACCESS_GROUP)
  set(lines "d ${IOPORT_LOCK_DIR} 0755 root ${IOPORT_ACCESS_GROUP} -\n")
  foreach(port IN LISTS IOPORT_LOCK_PORTS)
    string(APPEND lines "f ${IOPORT_LOCK_DIR}/ioport-${port}.lock 0640 root ${IOPORT_ACCESS_GROUP} -\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/ioport.tmpfiles "${lines}")
  install(FILES ${CMAKE_BINARY_DIR}/ioport.tmpfiles DESTINATION lib/tmpfiles.d RENAME ioport.conf COMPONENT access)
endif()
install(CODE "set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ioport\")
              set(list \"\$ENV{DESTDIR}${IOPORT_PORT_LIST}\")
              set(default_list \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/${IOPORT_PACKAGE}/ports\")
              set(tmpfiles \"\${CMAKE_INSTALL_PREFIX}/lib/tmpfiles.d/ioport.conf\")
              set(tmpfiles_source ${CMAKE_BINARY_DIR}/ioport.tmpfiles)
              set(locks \"\$ENV{DESTDIR}${IOPORT_LOCK_DIR}\")
              set(group \"${IOPORT_ACCESS_GROUP}\")
              set(policy ${IOPORT_ACCESS_POLICY})
              set(step disarm)" COMPONENT access)
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install-access.cmake COMPONENT access)
# In the steps' own component: an install of the program alone
# (--component) disarms the old file and sets up access all the same.
install(TARGETS ioport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT access)
# Where bash looks for loadable builtins: Debian's lib/bash; Fedora's RPM
# names its own, lib64/bash on x86_64.
set(IOPORT_BASH_LOADABLES_DIR lib/bash CACHE STRING "Directory of the bash builtin, under the prefix")
if(IOPORT_BUILTIN)
  install(TARGETS ioport_builtin LIBRARY DESTINATION ${IOPORT_BASH_LOADABLES_DIR})
endif()
install(CODE "set(step grant)" COMPONENT access)
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install-access.cmake COMPONENT access)
# The man page names the paths this configuration installs and builds in:
# the list the program reads, the builtin, the examples and the lock
# directory, so that the installed page never names a file the installed
# program does not read.
set(IOPORT_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/ioport)
cmake_path(GET IOPORT_PORT_LIST PARENT_PATH IOPORT_LIST_DIR)
set(IOPORT_DEFAULT_LIST ${CMAKE_INSTALL_FULL_DATADIR}/${IOPORT_PACKAGE}/ports)
cmake_path(ABSOLUTE_PATH IOPORT_BASH_LOADABLES_DIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
           OUTPUT_VARIABLE IOPORT_BUILTIN_PATH)
string(APPEND IOPORT_BUILTIN_PATH /ioport)
cmake_path(ABSOLUTE_PATH IOPORT_DOCDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE IOPORT_EXAMPLES_DIR)
string(APPEND IOPORT_EXAMPLES_DIR /examples)
# The access group the page names: the one configured, or the packages'.
set(IOPORT_MAN_GROUP ioport)
if(IOPORT_ACCESS_GROUP)
  set(IOPORT_MAN_GROUP ${IOPORT_ACCESS_GROUP})
endif()
configure_file(man/ioport.1.in man/ioport.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/man/ioport.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# ioport-why, which tells why a port is refused, reads the same list and
# names the same group and program.
configure_file(src/ioport-why.in ioport-why @ONLY)
configure_file(man/ioport-why.1.in man/ioport-why.1 @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/ioport-why DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/man/ioport-why.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The example scripts, as the table names them (the tests' CMake lists take
# them from here too).
list(TRANSFORM IOPORT_EXAMPLES PREPEND ${CMAKE_SOURCE_DIR}/examples/)
install(PROGRAMS ${IOPORT_EXAMPLES} DESTINATION ${IOPORT_DOCDIR}/examples)
# The licence, for an install from source: each package puts it where its
# distribution wants it (debian/copyright, the RPM's %license).
install(FILES LICENSE DESTINATION ${IOPORT_DOCDIR})
