# SPDX-License-Identifier: ISC
# Run by `cmake --install` twice, with the steps of the install policy
# (packaging/access.sh, the packages' own) that an install from source
# takes. step=disarm, before bin/ioport (${program}) is replaced: the old
# file is disarmed and removed (see install.cmake). step=grant, after, when
# a group is named: copies the default port list (${default_list}) to
# ${list}, the list the program was built to read, unless one is there
# (never the administrator's edit overwritten); makes the examples' lock
# directory (${locks}) as ${tmpfiles} says; then gives the program to
# root:${group}, mode 0750, with CAP_SYS_RAWIO, where the group is a
# system group.
# The program's own steps come last, the capability last of all: any step
# that fails stops the install with the reason, and leaves the file without
# the capability, root's alone or its group's without port access, as the
# message says.
function(policy)
  execute_process(COMMAND sh -c [[access_name=ioport && . "$0" && "$@"]] ${policy} ${ARGN} RESULT_VARIABLE status)
  set(status ${status} PARENT_SCOPE)
endfunction()
function(fail why)
  policy(root_only ${program})
  message(FATAL_ERROR "ioport: ${why}; ${program} has no port access but root's")
endfunction()
if(step STREQUAL disarm)
  policy(disarm ${program})
  file(REMOVE ${program})
  return()
endif()
if(group STREQUAL "")
  return()
endif()
# Nothing is set up for a program whose directory another user could
# change: a prefix of a user's own.
get_filename_component(bindir ${program} DIRECTORY)
policy(root_alone ${bindir})
if(NOT status EQUAL 0)
  fail("${bindir} is not a directory of root's alone, writable by root only")
endif()
policy(system_group ${group})
if(NOT status EQUAL 0)
  fail("the group ${group} does not exist, is not a system group, or is some user's own: make it with groupadd --system, or name another")
endif()
if(EXISTS ${list} OR IS_SYMLINK ${list})
  set(made " (kept as it was)")
else()
  set(made ": 888 to 890 (edit it to widen)")
endif()
policy(make_list ${list} ${default_list})
if(NOT status EQUAL 0)
  fail("no port list made")
endif()
message(STATUS "ioport: members of ${group} may use the ports ${list} names${made}")
policy(drop_old_locks "$ENV{DESTDIR}")
policy(make_locks ${tmpfiles_source} "$ENV{DESTDIR}")
if(NOT status EQUAL 0)
  fail("no lock directory made")
endif()
# systemd-tmpfiles reads only these lib directories; elsewhere (a prefix
# such as /opt/ioport) nothing makes the directory again after a reboot.
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/*$")
  message(STATUS "ioport: ${locks} is root:${group} 0755 with its locks, at each boot too (${tmpfiles})")
else()
  message(STATUS "ioport: ${locks} is root:${group} 0755 with its locks until the next boot: systemd-tmpfiles "
                 "does not read ${tmpfiles}; copy it into /etc/tmpfiles.d to have it made at each boot")
endif()
policy(give ${program} ${group})
if(NOT status EQUAL 0)
  fail("the program was not given to ${group}")
endif()
message(STATUS "ioport: ${program} is root:${group} 0750 with cap_sys_rawio=ep")
