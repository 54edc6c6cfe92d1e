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
# The registry is one for the whole prefix: its tests never run side by side.
gtest_discover_tests(brantovel_windows_tests DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS windows TIMEOUT 120 RESOURCE_LOCK machine_registry)
