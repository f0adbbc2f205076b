# SPDX-License-Identifier: ISC
# Run by `cmake --install` after bin/ioport is in place (${program}): gives
# it to root:${group}, mode 0750, with CAP_SYS_RAWIO, when a group is named;
# copies the default port list (${default_list}) to ${list}, the list the
# program was built to read, unless one is there (never the administrator's
# edit overwritten); and makes the examples' lock directory (${locks}) theirs,
# root:${group} 2775, now and, through ${tmpfiles}, at each boot.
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
file(MAKE_DIRECTORY ${locks})
run("chown root:${group} ${locks}" chown root:${group} ${locks})
run("chmod 2775 ${locks}" chmod 2775 ${locks})
file(WRITE ${tmpfiles} "d ${lock_dir} 2775 root ${group} -\n")
message(STATUS "ioport: ${locks} is root:${group} 2775, at each boot too (${tmpfiles})")
run("chown root:${group}" chown root:${group} ${program})
run("chmod 0750" chmod 0750 ${program})
run("setcap (does the filesystem hold extended attributes?)" ${setcap} cap_sys_rawio=ep ${program})
message(STATUS "ioport: ${program} is root:${group} 0750 with cap_sys_rawio=ep")
