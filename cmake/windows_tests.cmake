# The tests of the Windows build, run under Wine: the areas whose tests drive
# the core through its platform layer rather than through Linux facilities
# (ptys, fork, posix_spawn), plus the Windows-only tests in tests/windows.

file(GLOB WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
add_executable(brantovel_windows_tests ${WINDOWS_TEST_SOURCES})
target_link_libraries(brantovel_windows_tests PRIVATE testsupport GTest::gtest_main)
target_compile_definitions(brantovel_windows_tests PRIVATE BRANTOVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
if(TARGET brantovel-cli)
  add_dependencies(brantovel_windows_tests brantovel-cli)
endif()
# The tray program's resources are read from its file; its help class is tested itself.
if(TARGET brantovel)
  add_dependencies(brantovel_windows_tests brantovel)
  target_sources(brantovel_windows_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/win/html_help.cpp
    ${CMAKE_SOURCE_DIR}/src/win/win_support.cpp)
  target_include_directories(brantovel_windows_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/win)
endif()
# The registry is one for the whole prefix: its tests never run side by side.
gtest_discover_tests(brantovel_windows_tests DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS windows TIMEOUT 120 RESOURCE_LOCK machine_registry)

# End to end: the Linux simulator plays a disk session over a pty that the Wine
# prefix maps to a COM port (scripts/test-windows.sh maps COM7 to the link
# below) against brantovel-cli.exe run; needs the Linux build's programs.
set(BRANTOVEL_LINUX_PROGRAMS "" CACHE PATH
  "Folder of a Linux build's zaltro-sim and brantovel-cli (for the end-to-end test under Wine)")
set(BRANTOVEL_WINE_COM_PORT COM7 CACHE STRING "COM port of the Wine prefix mapped to BRANTOVEL_WINE_COM_LINK")
set(BRANTOVEL_WINE_COM_LINK ${CMAKE_BINARY_DIR}/e2e/com7 CACHE FILEPATH
  "Path that the Wine prefix maps the COM port to; the test points it at the simulator's pty")
if(BRANTOVEL_LINUX_PROGRAMS AND TARGET brantovel-cli)
  add_test(NAME WindowsSession.DiskSessionOverAComPortMatchesTheLinuxArchive
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/session_e2e.sh $<TARGET_FILE:brantovel-cli>
      ${BRANTOVEL_LINUX_PROGRAMS} ${BRANTOVEL_WINE_COM_PORT} ${BRANTOVEL_WINE_COM_LINK})
  set_tests_properties(WindowsSession.DiskSessionOverAComPortMatchesTheLinuxArchive PROPERTIES
    LABELS windows-e2e TIMEOUT 300 RESOURCE_LOCK machine_registry)
endif()

# End to end for the Windows simulator: zaltro-sim.exe on a second COM port
# (scripts/test-windows.sh maps COM8 to the link below), which the test points
# at one end of a socat pty pair, against the Linux archiver on the other end.
set(BRANTOVEL_WINE_SIM_COM_PORT COM8 CACHE STRING "COM port of the Wine prefix mapped to BRANTOVEL_WINE_SIM_COM_LINK")
set(BRANTOVEL_WINE_SIM_COM_LINK ${CMAKE_BINARY_DIR}/e2e/com8 CACHE FILEPATH
  "Path that the Wine prefix maps the simulator's COM port to; the test points it at a pty")
if(BRANTOVEL_LINUX_PROGRAMS AND TARGET zaltro-sim)
  add_test(NAME WindowsSimulator.DiskSessionOnAComPortMatchesTheLinuxSimulator
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/sim_e2e.sh $<TARGET_FILE:zaltro-sim>
      ${BRANTOVEL_LINUX_PROGRAMS} ${BRANTOVEL_WINE_SIM_COM_PORT} ${BRANTOVEL_WINE_SIM_COM_LINK})
  set_tests_properties(WindowsSimulator.DiskSessionOnAComPortMatchesTheLinuxSimulator PROPERTIES
    LABELS windows-e2e TIMEOUT 300)
endif()

# The GUI tests' driver (scripts/test-windows-gui.sh): finds the programs'
# windows and works their controls by messages.
add_executable(gui_driver ${CMAKE_SOURCE_DIR}/tests/windows/gui/gui_driver.cpp)
target_compile_definitions(gui_driver PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(gui_driver PRIVATE user32 gdi32 shell32)

# The pages the dialogs open inside the help file, one per help context
# (read from the compiled file with chmls, on the build machine).
if(TARGET brantovel_help)
  find_program(CHMLS chmls REQUIRED)
  add_test(NAME WindowsHelp.EachDialogContextLeadsToItsPage
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/windows/help_contexts.py ${CMAKE_BINARY_DIR}/Brantovel.chm
      ${CMAKE_SOURCE_DIR}/src/app/help ${CMAKE_SOURCE_DIR}/src/core/host/help_contexts.h)
  set_tests_properties(WindowsHelp.EachDialogContextLeadsToItsPage PROPERTIES LABELS windows TIMEOUT 120)
endif()
