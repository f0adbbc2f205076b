# SPDX-License-Identifier: ISC
# CPack's settings for the Debian and RPM packages (included by the top
# CMakeLists.txt, after the install rules they package).

# Debian and RPM packages: `cpack` in a build tree makes both. They are the
# same bytes from every clean build of a commit: file times come from the
# commit's time (SOURCE_DATE_EPOCH, set by cmake/cpack-project.cmake).
# The Maintainer is whoever publishes the packages: cpack refuses to make
# them until it is set (or given as cpack -D IOPORT_MAINTAINER=...).
set(IOPORT_MAINTAINER "" CACHE STRING "Maintainer field of the packages: NAME <ADDRESS>")
configure_file(${CMAKE_SOURCE_DIR}/cmake/cpack-project.cmake.in cpack-project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-project.cmake)
# The RPM only where rpmbuild is: building needs nothing more than the DEB.
find_program(IOPORT_RPMBUILD rpmbuild)
if(IOPORT_RPMBUILD)
  set(CPACK_GENERATOR DEB RPM)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGE_NAME ${IOPORT_PACKAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "move one byte between the shell and an x86 I/O port")
set(CPACK_PACKAGE_DESCRIPTION "\
ioport reads or writes one byte at a processor I/O port and hands the
result back as its exit status, for scripts that drive PC hardware such as
a parallel port, CMOS memory or a test rig. Without arguments it probes
whether the process may use the parallel port. It is a small static
executable without a C library, so that one call costs little more than
starting a bare process. Example scripts drive a printer, a serial line,
the real-time clock, the PC speaker and the parallel port's data lines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/compress-docs.cmake")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The builtin links the C library; the executable links nothing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ${IOPORT_BUILTIN})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, debconf (>= 0.5) | debconf-2.0, libcap2-bin")
set(IOPORT_DEB_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/deb)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${IOPORT_DEB_SCRIPTS}/config ${IOPORT_DEB_SCRIPTS}/templates
    ${IOPORT_DEB_SCRIPTS}/postinst ${IOPORT_DEB_SCRIPTS}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE ISC)
set(CPACK_RPM_PACKAGE_SUMMARY "Move one byte between the shell and an x86 I/O port")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_RELOCATABLE OFF)
# What rpm's sysusers.d generator gives from 4.19 on, said for older ones.
set(CPACK_RPM_PACKAGE_PROVIDES "group(ioport)")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_SOURCE_DIR}/packaging/rpm/changelog)
set(CPACK_RPM_PRE_INSTALL_SCRIPT_FILE ${CMAKE_SOURCE_DIR}/packaging/rpm/pre)
set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE ${CMAKE_SOURCE_DIR}/packaging/rpm/post)
set(CPACK_RPM_PACKAGE_REQUIRES_PRE "shadow-utils")
set(CPACK_RPM_USER_FILELIST "%attr(0750,root,ioport) %caps(cap_sys_rawio=ep) /usr/bin/ioport"
    "%license /usr/share/licenses/${IOPORT_PACKAGE}/LICENSE")
# Directories the system owns are not the package's to claim.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1
    /usr/share/doc /usr/share/licenses /usr/lib/sysusers.d /usr/lib/tmpfiles.d)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define _build_id_links none")
if(IOPORT_ARCH STREQUAL "i386")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE i686)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE x86_64)
endif()
# `make package_source`: the sources, without git's data or build trees.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build/")
include(CPack)
