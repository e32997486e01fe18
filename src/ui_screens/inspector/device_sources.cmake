# The Kamera and Printer sections.
target_sources(kiosk_screens PRIVATE
  inspector/section_note.hpp inspector/note_label.hpp inspector/note_label.cpp
  inspector/choice_controls.hpp inspector/choice_controls.cpp
  inspector/camera_texts.hpp inspector/camera_texts.cpp
  inspector/camera_devices.hpp inspector/camera_devices.cpp
  inspector/camera_section.hpp inspector/camera_section.cpp
  inspector/paper_menu.hpp inspector/paper_menu.cpp
  inspector/printer_devices.hpp inspector/printer_devices.cpp
  inspector/printer_state_card.hpp inspector/printer_state_card.cpp
  inspector/printer_section.hpp inspector/printer_section.cpp)
