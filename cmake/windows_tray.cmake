# brantovel.exe, the Windows tray program (a native Win32 view over the host),
# and its resources: the icons are made at build time from the program's SVG
# art (src/art) with rsvg-convert and icotool, by a small program built for the
# machine that runs the build.
find_program(BRANTOVEL_HOST_CXX NAMES c++ g++ REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)

set(ART_DIR ${CMAKE_BINARY_DIR}/art)
set(ART_TOOL_SOURCES ${CMAKE_SOURCE_DIR}/src/art/program_art.cpp ${CMAKE_SOURCE_DIR}/src/art/write_art.cpp)
add_custom_command(OUTPUT ${ART_DIR}/write_art
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ART_DIR}
  COMMAND ${BRANTOVEL_HOST_CXX} -std=c++20 -O1 -o ${ART_DIR}/write_art ${ART_TOOL_SOURCES}
  DEPENDS ${ART_TOOL_SOURCES} ${CMAKE_SOURCE_DIR}/src/art/program_art.h
  COMMENT "Building write_art for this machine")

set(ART_ICONS tray-0 tray-1 tray-2 menu-0 menu-1 menu-2 menu-3 menu-4 menu-5 button-refresh about program)
list(TRANSFORM ART_ICONS PREPEND ${ART_DIR}/ico/)
list(TRANSFORM ART_ICONS APPEND .ico)
add_custom_command(OUTPUT ${ART_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ART_DIR}/svg
  COMMAND ${ART_DIR}/write_art ${ART_DIR}/svg
  COMMAND ${CMAKE_COMMAND} -DSVG_DIR=${ART_DIR}/svg -DICO_DIR=${ART_DIR}/ico
          -DPROGRAM_SVG=${CMAKE_SOURCE_DIR}/dist/icons/brantovel.svg
          -DRSVG=${RSVG_CONVERT} -DICOTOOL=${ICOTOOL} -P ${CMAKE_SOURCE_DIR}/cmake/win_icons.cmake
  DEPENDS ${ART_DIR}/write_art ${CMAKE_SOURCE_DIR}/cmake/win_icons.cmake
          ${CMAKE_SOURCE_DIR}/dist/icons/brantovel.svg
  COMMENT "Making the tray program's icons")
add_custom_target(brantovel_icons DEPENDS ${ART_ICONS})

file(GLOB WIN_TRAY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/win/*.cpp)
set(WIN_TRAY_RC ${CMAKE_SOURCE_DIR}/src/win/brantovel.rc)
add_executable(brantovel WIN32 ${WIN_TRAY_SOURCES} ${WIN_TRAY_RC})
set_source_files_properties(${WIN_TRAY_RC} PROPERTIES OBJECT_DEPENDS
  "${ART_ICONS};${CMAKE_SOURCE_DIR}/src/win/brantovel.manifest;${CMAKE_SOURCE_DIR}/src/win/resource_ids.h")
add_dependencies(brantovel brantovel_icons)
target_include_directories(brantovel PRIVATE ${CMAKE_SOURCE_DIR}/src/win ${ART_DIR}/ico)
# comctl32: common controls 6 and LoadIconMetric; ole32: COM for the folder
# browser; gdi32: the menu pictures.
target_link_libraries(brantovel PRIVATE brantovel_core comctl32 shell32 ole32 gdi32 user32 version)
target_link_options(brantovel PRIVATE -municode)

# Brantovel.chm beside the program, compiled from the tray's Polish help pages.
find_program(CHMCMD chmcmd REQUIRED)
find_program(ICONV iconv REQUIRED)
file(GLOB HELP_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/help/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/Brantovel.chm
  COMMAND ${CMAKE_COMMAND} -DPAGES_DIR=${CMAKE_SOURCE_DIR}/src/app/help -DWORK_DIR=${CMAKE_BINARY_DIR}/chm
          -DOUTPUT=${CMAKE_BINARY_DIR}/Brantovel.chm -DCHMCMD=${CHMCMD} -DICONV=${ICONV}
          -P ${CMAKE_SOURCE_DIR}/cmake/win_help.cmake
  DEPENDS ${HELP_PAGES} ${CMAKE_SOURCE_DIR}/cmake/win_help.cmake
  COMMENT "Compiling Brantovel.chm")
add_custom_target(brantovel_help ALL DEPENDS ${CMAKE_BINARY_DIR}/Brantovel.chm)
add_dependencies(brantovel brantovel_help)
