# Debian packages built with CPack, one per install component (see Install.cmake):
#   brantovel      the tray application (Qt)
#   brantovel-cli  the headless archiver and its system service (no Qt)
#   zaltro-sim     the printer simulator, for test benches
# Build them with a /usr prefix, then `cpack -G DEB` in the build folder
# (scripts/test-packages.sh does it all and checks the result).
if(WIN32)
  return()
endif()

set(BRANTOVEL_MAINTAINER "Brantovel developers <brantovel@example.org>"
  CACHE STRING "Maintainer named in the packages")

set(BRANTOVEL_PACKAGES brantovel-cli zaltro-sim)
if(TARGET brantovel)
  list(PREPEND BRANTOVEL_PACKAGES brantovel)
endif()

# Every package carries its copyright file and changelog, as Debian requires.
string(TIMESTAMP BRANTOVEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/dist/deb/changelog.in ${CMAKE_BINARY_DIR}/deb/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/deb/changelog.gz
  COMMAND ${GZIP_PROGRAM} -n -9 -c ${CMAKE_BINARY_DIR}/deb/changelog > ${CMAKE_BINARY_DIR}/deb/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/deb/changelog
  VERBATIM)
add_custom_target(deb_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/deb/changelog.gz)
foreach(package ${BRANTOVEL_PACKAGES})
  install(FILES ${CMAKE_SOURCE_DIR}/dist/deb/copyright ${CMAKE_BINARY_DIR}/deb/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
endforeach()

# Everything the packages hold, built without the tests and benchmarks.
add_custom_target(packaged)
get_property(packaged_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
foreach(target ${packaged_targets})
  if(target MATCHES "^(brantovel|brantovel-cli|zaltro-sim|man_.*|icons|deb_changelog)$")
    add_dependencies(packaged ${target})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brantovel)
set(CPACK_PACKAGE_VENDOR "Kelvostra")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${BRANTOVEL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${BRANTOVEL_PACKAGES})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Descriptions: the first line is the synopsis, the rest the extended text.
set(about_link [=[
The printer, wired to the PC by a serial line, leads a binary request-reply
dialogue. Brantovel answers every request, stores reports and disk labels in a
dated archive folder tree with a key file beside every item, verifies stored
items and computes disk keys.]=])

set(CPACK_DEBIAN_BRANTOVEL_PACKAGE_NAME brantovel)
set(CPACK_DEBIAN_BRANTOVEL_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_BRANTOVEL_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_BRANTOVEL_DESCRIPTION
  "fiscal printer archive - tray application\n${about_link}

This package holds the tray application: its icon shows the state of the
link, its menu opens the settings (serial port, free space, start with the
session), the disk and SD card copy tools and the help pages (Polish).")

set(CPACK_DEBIAN_BRANTOVEL-CLI_PACKAGE_NAME brantovel-cli)
set(CPACK_DEBIAN_BRANTOVEL-CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_BRANTOVEL-CLI_PACKAGE_DEPENDS "passwd")
set(CPACK_DEBIAN_BRANTOVEL-CLI_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/dist/deb/brantovel-cli/postinst
  ${CMAKE_SOURCE_DIR}/dist/deb/brantovel-cli/prerm
  ${CMAKE_SOURCE_DIR}/dist/deb/brantovel-cli/postrm)
set(CPACK_DEBIAN_BRANTOVEL-CLI_DESCRIPTION
  "fiscal printer archive - headless archiver and system service\n${about_link}

This package holds brantovel-cli, the archiver without a graphical interface
(serve the link, show and change the settings, list serial ports, verify an
archive, copy a stored disk), and the system service
brantovel-archiver.service, which runs it under its own user with the
archive in /var/lib/brantovel. The service is not enabled on installation.")

set(CPACK_DEBIAN_ZALTRO-SIM_PACKAGE_NAME zaltro-sim)
set(CPACK_DEBIAN_ZALTRO-SIM_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_ZALTRO-SIM_PACKAGE_SUGGESTS "brantovel-cli")
set(CPACK_DEBIAN_ZALTRO-SIM_DESCRIPTION
  "ZALTRO 57DU fiscal printer simulator for archive test benches
zaltro-sim plays the printer's side of the serial link of the Brantovel
archive over a pseudo terminal or a real port: a whole disk session (the
time, opening the disk, reports, the root report, a disk label, verification
and the disk key), a line speed change and line faults on demand. It checks
every answer and, on request, the archive folder left behind.")

include(CPack)
