# SPDX-License-Identifier: ISC
# Run by `cmake --install` after bin/ioport is in place (${program}): gives
# it to root:${group}, mode 0750, with CAP_SYS_RAWIO, when a group is named;
# copies the default port list (${default_list}) to ${list}, the list the
# program was built to read, unless one is there (never the administrator's
# edit overwritten); and makes the examples' lock directory (${locks}),
# root:${group} 0755, and their locks in it (${lock_ports}), root:${group}
# 0640, now and, through ${tmpfiles}, at each boot.
# The program's own steps come last, the capability last of all: any step
# that fails stops the install with the reason, and leaves the file without
# the capability, root's alone or its group's without port access, as the
# message says.
if(group STREQUAL "")
  return()
endif()
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    string(STRIP "${error}" error)
    message(FATAL_ERROR "ioport: ${what} failed (${error}); ${program} has no port access but root's")
  endif()
endfunction()
find_program(setcap NAMES setcap PATHS /usr/sbin /sbin)
if(NOT setcap)
  message(FATAL_ERROR "ioport: setcap not found (Debian's libcap2-bin): ${program} has no port access but root's")
endif()
if(EXISTS ${list} OR IS_SYMLINK ${list})
  message(STATUS "ioport: members of ${group} may use the ports ${list} names (kept as it was)")
else()
  get_filename_component(directory ${list} DIRECTORY)
  file(MAKE_DIRECTORY ${directory})
  file(COPY_FILE ${default_list} ${list})
  run("chown root:root ${list}" chown root:root ${list})
  run("chmod 0644 ${list}" chmod 0644 ${list})
  message(STATUS "ioport: members of ${group} may use the ports ${list} names: 888 to 890 (edit it to widen)")
endif()
# The lock directory is root's alone, never one another user made first
# (/run/lock is open to all): anything else in its place is removed, not
# adopted, as the links or FIFOs in it would be.
if(EXISTS ${locks} OR IS_SYMLINK ${locks})
  execute_process(COMMAND stat -c "%F %u %a" ${locks} OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_SYMLINK ${locks} OR NOT found MATCHES "^directory 0 [0-7]*[0145][0145]$")
    message(STATUS "ioport: ${locks} was not root's alone (${found}): removed, to be made anew")
    run("rm -rf ${locks}" rm -rf ${locks})
  endif()
endif()
file(MAKE_DIRECTORY ${locks})
run("chown root:${group} ${locks}" chown root:${group} ${locks})
run("chmod 0755 ${locks}" chmod 0755 ${locks})
set(lines "d ${lock_dir} 0755 root ${group} -\n")
foreach(port IN LISTS lock_ports)
  set(lock ${locks}/ioport-${port}.lock)
  if(NOT EXISTS ${lock})
    file(TOUCH ${lock})
  endif()
  run("chown root:${group} ${lock}" chown root:${group} ${lock})
  run("chmod 0640 ${lock}" chmod 0640 ${lock})
  string(APPEND lines "f ${lock_dir}/ioport-${port}.lock 0640 root ${group} -\n")
endforeach()
file(WRITE ${tmpfiles} "${lines}")
# systemd-tmpfiles reads only these lib directories; elsewhere (a prefix
# such as /opt/ioport) nothing makes the directory again after a reboot.
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/*$")
  message(STATUS "ioport: ${locks} is root:${group} 0755 with its locks, at each boot too (${tmpfiles})")
else()
  message(STATUS "ioport: ${locks} is root:${group} 0755 with its locks until the next boot: systemd-tmpfiles "
                 "does not read ${tmpfiles}; copy it into /etc/tmpfiles.d to have it made at each boot")
endif()
run("chown root:${group}" chown root:${group} ${program})
run("chmod 0750" chmod 0750 ${program})
run("setcap (does the filesystem hold extended attributes?)" ${setcap} cap_sys_rawio=ep ${program})
message(STATUS "ioport: ${program} is root:${group} 0750 with cap_sys_rawio=ep")
