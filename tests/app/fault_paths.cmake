# What the kiosk does when the server, the camera, the printer or the disk
# fails under a paid session, and when it is killed and started again.
tavelune_gui_test(fault_paths_tests app/fault_paths_test.cpp)
target_link_libraries(fault_paths_tests PRIVATE admin_sim_core)
tavelune_core_test(fault_record_tests core/fault_records_test.cpp)
target_link_libraries(fault_record_tests PRIVATE admin_sim_core)
