# The Tampilan section: page controls.
target_sources(kiosk_screens PRIVATE
  inspector/inspector_pages.hpp
  inspector/wrap_label.hpp
  inspector/saved_message.hpp inspector/saved_message.cpp
  inspector/hex_colour.hpp inspector/hex_colour.cpp
  inspector/shape_thumb.hpp inspector/shape_thumb.cpp
  inspector/slider_row.hpp inspector/slider_row.cpp
  inspector/page_controls.hpp inspector/page_controls.cpp inspector/page_cards.cpp
  inspector/layout_flag_saves.hpp inspector/layout_flag_saves.cpp
  inspector/panel_header.hpp inspector/panel_header.cpp
  inspector/navigation_card.hpp inspector/navigation_card.cpp
  inspector/global_card.hpp inspector/global_card.cpp
  inspector/pin_row.hpp inspector/pin_row.cpp
  inspector/panel_footer.hpp inspector/panel_footer.cpp
  inspector/wheel_scroll.hpp inspector/wheel_scroll.cpp
  inspector/device_sections.hpp inspector/device_sections.cpp)
