# Whole customer sessions on the real kiosk program, steered through its test
# control channel, against the simulator, the synthetic camera and the
# private CUPS server.
if(TARGET tavelune-kiosk-under-test)
  add_library(kiosk_driver STATIC end_to_end/kiosk_process.cpp end_to_end/booth.cpp end_to_end/customer.cpp)
  target_include_directories(kiosk_driver PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  pkg_check_modules(E2E_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(kiosk_driver PUBLIC admin_sim_core core_logic PRIVATE PkgConfig::E2E_HTTPLIB)

  add_executable(end_to_end_tests end_to_end/sessions_test.cpp end_to_end/printing_test.cpp
    end_to_end/printer_watch_test.cpp)
  target_link_libraries(end_to_end_tests PRIVATE kiosk_driver GTest::gtest_main)
  target_compile_definitions(end_to_end_tests PRIVATE TAVELUNE_KIOSK="$<TARGET_FILE:tavelune-kiosk-under-test>"
    PRIVATE_CUPS_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/private-cups.sh")
  add_dependencies(end_to_end_tests tavelune-kiosk-under-test)
  gtest_discover_tests(end_to_end_tests DISCOVERY_MODE PRE_TEST PROPERTIES
    LABELS e2e FIXTURES_REQUIRED cups RESOURCE_LOCK cups TIMEOUT 600
    ENVIRONMENT "CUPS_SERVER=${PRIVATE_CUPS_DIR}/cups.sock;QT_QPA_PLATFORM=offscreen")

  # The soak command (scripts/soak.sh): many sessions in one kiosk process.
  add_executable(kiosk-soak end_to_end/soak_main.cpp end_to_end/process_sample.cpp)
  target_link_libraries(kiosk-soak PRIVATE kiosk_driver)
  target_compile_definitions(kiosk-soak PRIVATE TAVELUNE_KIOSK="$<TARGET_FILE:tavelune-kiosk-under-test>")
  add_dependencies(kiosk-soak tavelune-kiosk-under-test)
endif()

tavelune_core_test(soak_verdict_tests end_to_end/soak_verdict_test.cpp end_to_end/process_sample.cpp)
target_include_directories(soak_verdict_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The driver's channel: only in the kiosk built for the tests, and only
# through a socket of this user in a folder of this user.
add_test(NAME product_kiosk_has_no_test_channel COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:tavelune-kiosk>
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/check_no_test_channel.cmake)
set_tests_properties(product_kiosk_has_no_test_channel PROPERTIES LABELS structure)
if(TARGET tavelune-kiosk-under-test)
  add_test(NAME driven_kiosk_has_the_test_channel COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:tavelune-kiosk-under-test>
    -DEXPECT=1 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/check_no_test_channel.cmake)
  set_tests_properties(driven_kiosk_has_the_test_channel PROPERTIES LABELS structure)
  tavelune_core_test(control_socket_tests app/control_socket_path_test.cpp)
  target_link_libraries(control_socket_tests PRIVATE control_socket_path)
endif()
