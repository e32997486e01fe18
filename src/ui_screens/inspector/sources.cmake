# The inspector panel's shell and shared builders.
target_sources(kiosk_screens PRIVATE
  inspector/inspector_host.hpp inspector/section_context.hpp inspector/panel_style.hpp
  inspector/panel_builders.hpp inspector/panel_builders.cpp
  inspector/drop_down_menu.hpp inspector/drop_down_menu.cpp
  inspector/inspector_sidebar.hpp inspector/inspector_sidebar.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/panel_sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/device_sources.cmake)
