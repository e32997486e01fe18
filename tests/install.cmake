# Installing on a kiosk and checking it: the install layout, the operator's
# pre-event check (tavelune-tool doctor) and the screens against their
# reviewed reference pictures.

# cmake --install into a scratch prefix: programs, fonts, launchers, unit.
add_test(NAME install_layout COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
  -DWORK=${CMAKE_BINARY_DIR}/install-check -P ${CMAKE_CURRENT_SOURCE_DIR}/install/check_install.cmake)
set_tests_properties(install_layout PROPERTIES LABELS install)

# The doctor against the simulator, the synthetic camera and the private CUPS queues.
# Its pure parts (verdicts, lines) are compiled in as well.
add_executable(doctor_tests tool/doctor_cli_test.cpp
  ${PROJECT_SOURCE_DIR}/tools/tavelune_tool/doctor_folder_checks.cpp
  ${PROJECT_SOURCE_DIR}/tools/tavelune_tool/doctor_server_check.cpp)
target_include_directories(doctor_tests PRIVATE ${PROJECT_SOURCE_DIR}/tools/tavelune_tool)
target_link_libraries(doctor_tests PRIVATE core_logic admin_sim_core test_support GTest::gtest_main)
target_compile_definitions(doctor_tests PRIVATE TAVELUNE_TOOL="$<TARGET_FILE:tavelune-tool>")
add_dependencies(doctor_tests tavelune-tool)
gtest_discover_tests(doctor_tests DISCOVERY_MODE PRE_TEST PROPERTIES
  LABELS install FIXTURES_REQUIRED cups RESOURCE_LOCK cups ENVIRONMENT "CUPS_SERVER=${PRIVATE_CUPS_DIR}/cups.sock")

# Every screen and view at 1280 x 800 and 1920 x 1080 against tests/visual/reference
# (skipped when the designed typeface is not in the build).
add_test(NAME visual_screens COMMAND ${PROJECT_SOURCE_DIR}/scripts/visual-check.sh)
set_tests_properties(visual_screens PROPERTIES LABELS visual SKIP_RETURN_CODE 77 TIMEOUT 600
  ENVIRONMENT "TAVELUNE_BUILD_DIR=${CMAKE_BINARY_DIR}")
