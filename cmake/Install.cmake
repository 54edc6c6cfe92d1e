# Where `cmake --install` puts each piece on Linux, by package component:
#   brantovel      the tray application, its help pages, desktop entry, icons, AppStream data
#   brantovel-cli  the headless archiver, its system service and its manual page
#   zaltro-sim     the printer simulator and its manual page
# The tray application's rules apply only when it is built.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)
# Folders made by the install step are 0755 whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(BRANTOVEL_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(BRANTOVEL_APP_ID pl.kelvostra.Brantovel)

# Where systemd looks for units and sysusers.d entries on this system.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_get_variable(SYSTEMD_UNIT_DIR_FOUND systemd systemdsystemunitdir)
  pkg_get_variable(SYSUSERS_DIR_FOUND systemd sysusersdir)
endif()
if(NOT SYSTEMD_UNIT_DIR_FOUND)
  set(SYSTEMD_UNIT_DIR_FOUND /lib/systemd/system)
endif()
if(NOT SYSUSERS_DIR_FOUND)
  set(SYSUSERS_DIR_FOUND /usr/lib/sysusers.d)
endif()
set(BRANTOVEL_SYSTEMD_UNIT_DIR ${SYSTEMD_UNIT_DIR_FOUND} CACHE PATH "Folder of system units")
set(BRANTOVEL_SYSUSERS_DIR ${SYSUSERS_DIR_FOUND} CACHE PATH "Folder of sysusers.d entries")

# Manual pages carry the version; they are installed compressed, as Debian wants.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(BRANTOVEL_MAN_BUILD_DIR ${CMAKE_BINARY_DIR}/man)
# The build date (or SOURCE_DATE_EPOCH) dates the manual pages and the release.
string(TIMESTAMP BRANTOVEL_RELEASE_DATE "%Y-%m-%d" UTC)
function(brantovel_manual_page page component)
  configure_file(${BRANTOVEL_DIST_DIR}/man/${page}.in ${BRANTOVEL_MAN_BUILD_DIR}/${page} @ONLY)
  add_custom_command(OUTPUT ${BRANTOVEL_MAN_BUILD_DIR}/${page}.gz
    COMMAND ${GZIP_PROGRAM} -n -9 -c ${BRANTOVEL_MAN_BUILD_DIR}/${page} > ${BRANTOVEL_MAN_BUILD_DIR}/${page}.gz
    DEPENDS ${BRANTOVEL_MAN_BUILD_DIR}/${page}
    VERBATIM)
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
  string(REPLACE "." "_" target man_${page})
  add_custom_target(${target} ALL DEPENDS ${BRANTOVEL_MAN_BUILD_DIR}/${page}.gz)
  install(FILES ${BRANTOVEL_MAN_BUILD_DIR}/${page}.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()

if(TARGET brantovel-cli)
  install(TARGETS brantovel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT brantovel-cli)
  brantovel_manual_page(brantovel-cli.1 brantovel-cli)
  install(FILES ${BRANTOVEL_DIST_DIR}/linux/brantovel-archiver.service
    DESTINATION ${BRANTOVEL_SYSTEMD_UNIT_DIR} COMPONENT brantovel-cli)
  install(FILES ${BRANTOVEL_DIST_DIR}/linux/brantovel-cli.sysusers
    DESTINATION ${BRANTOVEL_SYSUSERS_DIR} RENAME brantovel-cli.conf COMPONENT brantovel-cli)
endif()

if(TARGET zaltro-sim)
  install(TARGETS zaltro-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT zaltro-sim)
  brantovel_manual_page(zaltro-sim.1 zaltro-sim)
endif()

if(TARGET brantovel)
  install(TARGETS brantovel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT brantovel)
  brantovel_manual_page(brantovel.1 brantovel)
  # The program looks for its help beside itself first, then here.
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/app/help)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/app/help/
      DESTINATION ${CMAKE_INSTALL_DATADIR}/brantovel/help COMPONENT brantovel)
  endif()
  install(FILES ${BRANTOVEL_DIST_DIR}/linux/${BRANTOVEL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT brantovel)
  configure_file(${BRANTOVEL_DIST_DIR}/linux/${BRANTOVEL_APP_ID}.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/${BRANTOVEL_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${BRANTOVEL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT brantovel)

  # The application icon: the drawing for every size, and PNG renderings of it
  # for desktops that do not scale SVG icons.
  install(FILES ${BRANTOVEL_DIST_DIR}/icons/brantovel.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT brantovel)
  find_package(Qt6 QUIET COMPONENTS Gui Svg)
  if(TARGET Qt6::Svg)
    add_executable(render_icon ${BRANTOVEL_DIST_DIR}/icons/render_icon.cpp)
    target_link_libraries(render_icon PRIVATE Qt6::Gui Qt6::Svg)
    set(icon_pngs)
    foreach(size 16 22 24 32 48 64 128 256)
      set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/brantovel.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND render_icon ${BRANTOVEL_DIST_DIR}/icons/brantovel.svg ${size} ${png}
        DEPENDS render_icon ${BRANTOVEL_DIST_DIR}/icons/brantovel.svg
        VERBATIM)
      list(APPEND icon_pngs ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        COMPONENT brantovel)
    endforeach()
    add_custom_target(icons ALL DEPENDS ${icon_pngs})
  endif()
endif()
