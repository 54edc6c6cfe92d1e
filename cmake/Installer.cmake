# The Windows installer, Brantovel-Setup-<version>.exe (target "installer"),
# made with NSIS from dist/windows/brantovel.nsi. The programs go in stripped
# of their debugging information; brantovel.exe and its help file go in when
# the build has the tray application.
find_program(BRANTOVEL_MAKENSIS makensis)
find_program(BRANTOVEL_MINGW_STRIP NAMES x86_64-w64-mingw32-strip)

function(brantovel_add_installer)
  if(NOT BRANTOVEL_MAKENSIS OR NOT BRANTOVEL_MINGW_STRIP OR NOT TARGET brantovel-cli OR NOT TARGET zaltro-sim)
    message(STATUS "No installer target: makensis, the MinGW strip or a program is missing")
    return()
  endif()
  set(stage ${CMAKE_BINARY_DIR}/installer)
  set(setup ${CMAKE_BINARY_DIR}/Brantovel-Setup-${PROJECT_VERSION}.exe)
  set(programs brantovel-cli zaltro-sim)
  set(defines -DCLI_EXE=${stage}/brantovel-cli.exe -DSIM_EXE=${stage}/zaltro-sim.exe)
  set(depends)
  if(TARGET brantovel)
    list(APPEND programs brantovel)
    list(APPEND defines -DTRAY_EXE=${stage}/brantovel.exe -DHELP_FILE=$<TARGET_FILE_DIR:brantovel>/Brantovel.chm)
  endif()
  set(strip_commands)
  foreach(program ${programs})
    list(APPEND strip_commands COMMAND ${BRANTOVEL_MINGW_STRIP} -o ${stage}/${program}.exe $<TARGET_FILE:${program}>)
    list(APPEND depends ${program})
  endforeach()
  add_custom_command(OUTPUT ${setup}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    ${strip_commands}
    COMMAND ${BRANTOVEL_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DOUTFILE=${setup} ${defines}
      ${CMAKE_SOURCE_DIR}/dist/windows/brantovel.nsi
    DEPENDS ${depends} ${CMAKE_SOURCE_DIR}/dist/windows/brantovel.nsi
    COMMENT "Making the installer Brantovel-Setup-${PROJECT_VERSION}.exe"
    VERBATIM)
  add_custom_target(installer DEPENDS ${setup})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brantovel_add_installer)
