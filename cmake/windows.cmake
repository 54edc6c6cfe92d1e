# The Windows build (MinGW-w64 cross compiler, see cmake/mingw-w64-x86_64.cmake):
# the system libraries the Win32 backends use, the version resource of every
# program, and GoogleTest built from Debian's sources with the cross compiler.

# Unicode Win32 API, and no min/max macros to fight std::min/std::max.
target_compile_definitions(brantovel_platform PUBLIC UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
  _WIN32_WINNT=0x0601)
# bcrypt: SHA-1 (CNG); advapi32: registry and token; shell32: SHFileOperationW;
# ole32, uuid: the known folders; user32: the device-change window;
# version: GetFileVersionInfoW.
target_link_libraries(brantovel_platform PUBLIC bcrypt advapi32 shell32 ole32 uuid user32 version)

# VERSIONINFO from the project version, so that Explorer and
# GetFileVersionInfoW show e.g. 1.0.0.1.
function(brantovel_add_version_resources)
  foreach(program brantovel brantovel-cli zaltro-sim)
    if(TARGET ${program})
      set(BRANTOVEL_RC_NAME ${program})
      configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in
        ${CMAKE_BINARY_DIR}/version/${program}.rc @ONLY)
      target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/version/${program}.rc)
    endif()
  endforeach()
endfunction()
# CLI11 is header-only: its Debian headers serve the cross build too, through a
# folder that holds them alone (not the whole of /usr/include, whose C library
# headers are Linux's).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
file(CREATE_LINK /usr/include/CLI ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)
function(brantovel_windows_program_settings)
  foreach(program brantovel-cli zaltro-sim)
    if(TARGET ${program})
      target_include_directories(${program} SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/cli11)
    endif()
  endforeach()
  brantovel_add_version_resources()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brantovel_windows_program_settings)
include(${CMAKE_SOURCE_DIR}/cmake/Installer.cmake)

# Tests are listed when CTest runs (under the Wine prefix the test run
# prepares), not after each link, which would start Wine from the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

if(BUILD_TESTING OR NOT DEFINED BUILD_TESTING)
  # Its own build defines GTest::gtest and GTest::gtest_main.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
