tavelune_gui_test(inspector_panel_tests
  ui_screens/inspector/panel_values_test.cpp
  ui_screens/inspector/inspector_sidebar_test.cpp
  ui_screens/inspector/page_controls_test.cpp)
target_link_libraries(inspector_panel_tests PRIVATE admin_sim_core)
