# What the kiosk finds on its own disk proves nothing and loses nothing: a
# paid session is bounded and confirmed by the server, customers' pictures
# stay private, and a damaged configuration is never written over.
tavelune_core_test(kiosk_disk_tests core/paid_session_check_test.cpp core/private_files_test.cpp
  core/damaged_config_test.cpp)
target_compile_definitions(kiosk_disk_tests PRIVATE TAVELUNE_TOOL="$<TARGET_FILE:tavelune-tool>")
add_dependencies(kiosk_disk_tests tavelune-tool)
target_link_libraries(kiosk_disk_tests PRIVATE tavelune_platform_os)
