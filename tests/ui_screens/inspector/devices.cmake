# The inspector's Kamera and Printer sections.
tavelune_gui_test(inspector_device_tests ui_screens/inspector/device_texts_test.cpp
  ui_screens/inspector/camera_section_test.cpp ui_screens/inspector/printer_section_test.cpp)

# The Printer section on the private CUPS scheduler.
add_executable(inspector_printer_cups_tests ui_screens/inspector/printer_section_cups_test.cpp support/qt_test_main.cpp)
target_link_libraries(inspector_printer_cups_tests PRIVATE kiosk_controller tavelune_platform_print test_support
  GTest::gtest Qt6::Test)
add_test(NAME inspector_printer_cups COMMAND inspector_printer_cups_tests)
set_tests_properties(inspector_printer_cups PROPERTIES LABELS printing FIXTURES_REQUIRED cups RESOURCE_LOCK cups
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CUPS_SERVER=${PRIVATE_CUPS_DIR}/cups.sock")
