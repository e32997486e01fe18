# The Windows platform layer: cross-built with MinGW-w64 into build/windows/
# and its check program run under Wine in a private prefix. Both come from
# Debian packages (scripts/packages.txt); without them this part is skipped.
find_program(TAVELUNE_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
find_program(TAVELUNE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(NOT TAVELUNE_MINGW_CXX OR NOT TAVELUNE_WINE)
  message(STATUS "MinGW-w64 or Wine missing: the Windows platform layer is neither built nor checked")
  return()
endif()

include(ExternalProject)
set(windows_build ${CMAKE_BINARY_DIR}/windows)
ExternalProject_Add(windows_platform
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${windows_build}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-w64-x86_64.cmake
             -DTAVELUNE_PLATFORM_ONLY=ON -DCMAKE_BUILD_TYPE=Release
  # Ninja decides in a moment that nothing changed.
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${windows_build}/windows_platform_checks.exe)

set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wine-prefix)
add_test(NAME wine_prefix_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh start ${WINE_PREFIX_DIR})
add_test(NAME wine_prefix_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh stop ${WINE_PREFIX_DIR})
set(wine_env "TAVELUNE_WINE=${TAVELUNE_WINE}" "CUPS_SERVER=${PRIVATE_CUPS_DIR}/cups.sock")
# Wine reads the printers of the private scheduler when a program starts. The
# prefix lives inside the scheduler's lifetime (both ends require it), so the
# tests that require the prefix find the scheduler too.
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine FIXTURES_REQUIRED cups LABELS windows
  ENVIRONMENT "${wine_env}")
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine FIXTURES_REQUIRED cups LABELS windows
  ENVIRONMENT "${wine_env}")

add_executable(windows_platform_wine_tests platform/windows_under_wine_test.cpp)
add_dependencies(windows_platform_wine_tests windows_platform)
target_link_libraries(windows_platform_wine_tests PRIVATE core_logic tavelune_platform_print test_support GTest::gtest_main)
target_compile_definitions(windows_platform_wine_tests PRIVATE TAVELUNE_WINE="${TAVELUNE_WINE}"
  TAVELUNE_WINE_PREFIX="${WINE_PREFIX_DIR}" TAVELUNE_WINDOWS_CHECKS="${windows_build}/windows_platform_checks.exe")
gtest_discover_tests(windows_platform_wine_tests DISCOVERY_MODE PRE_TEST PROPERTIES
  LABELS windows FIXTURES_REQUIRED wine RESOURCE_LOCK cups
  ENVIRONMENT "CUPS_SERVER=${PRIVATE_CUPS_DIR}/cups.sock")
