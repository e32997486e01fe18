# The inspector panel beside a real kiosk.
add_executable(inspector_bench inspector_bench.cpp)
target_include_directories(inspector_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(inspector_bench PRIVATE kiosk_controller tavelune_platform_os benchmark::benchmark Qt6::Test)
