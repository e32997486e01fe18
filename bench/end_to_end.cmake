# The kiosk program end to end (cold start, tap to countdown, last photo to
# the print screen), driven like the end-to-end tests.
if(TARGET kiosk_driver)
  add_executable(end_to_end_bench end_to_end_bench.cpp)
  target_link_libraries(end_to_end_bench PRIVATE kiosk_driver benchmark::benchmark)
  target_compile_definitions(end_to_end_bench PRIVATE TAVELUNE_KIOSK="$<TARGET_FILE:tavelune-kiosk-under-test>")
  add_dependencies(end_to_end_bench tavelune-kiosk-under-test)
endif()
