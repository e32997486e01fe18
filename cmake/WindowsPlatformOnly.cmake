# The Windows platform layer on its own, for a MinGW-w64 cross build
# (-DTAVELUNE_PLATFORM_ONLY=ON with cmake/toolchain-mingw-w64-x86_64.cmake):
# the seams under src/platform, the plain part of the core they build on, and
# the check program that the Linux suite runs under Wine.
if(NOT WIN32)
  message(FATAL_ERROR "TAVELUNE_PLATFORM_ONLY builds the Windows platform layer: use cmake/toolchain-mingw-w64-x86_64.cmake")
endif()

# nlohmann/json is header-only: without a Windows package of it, the build
# machine's copy serves (only its own folder, never the rest of /usr/include).
find_package(nlohmann_json 3.10 CONFIG QUIET)
if(NOT TARGET nlohmann_json::nlohmann_json)
  find_path(TAVELUNE_HOST_JSON_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(json_dir ${CMAKE_BINARY_DIR}/host-json)
  file(MAKE_DIRECTORY ${json_dir})
  file(CREATE_LINK ${TAVELUNE_HOST_JSON_DIR}/nlohmann ${json_dir}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${json_dir})
endif()

# The core files the seams and their checks use; none needs Qt or OpenCV.
set(core ${PROJECT_SOURCE_DIR}/src/core_logic)
add_library(core_logic STATIC
  ${core}/diag.cpp ${core}/control_chars.cpp ${core}/record.cpp ${core}/format_number.cpp ${core}/telemetry.cpp
  ${core}/camera/powershell_names.cpp ${core}/printer/paper.cpp ${core}/printer/print_geometry.cpp
  ${core}/printer/print_job.cpp ${core}/printer/job_follow.cpp ${core}/printer/print_trouble.cpp
  ${core}/printer/printer_backend.cpp)
target_include_directories(core_logic PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(core_logic PUBLIC nlohmann_json::nlohmann_json PRIVATE tavelune_platform_os)

add_subdirectory(src/platform)

# No runtime libraries to ship beside the program: a plain copy runs under Wine.
add_executable(windows_platform_checks tests/windows/windows_platform_checks.cpp)
target_link_libraries(windows_platform_checks PRIVATE core_logic tavelune_platform_os tavelune_platform_print ws2_32)
target_link_options(windows_platform_checks PRIVATE -static)
