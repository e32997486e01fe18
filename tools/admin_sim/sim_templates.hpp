#pragma once
#include <map>
#include <string>

namespace tavelune::sim {

// Frame templates drawn at start: file name -> encoded bytes. A PNG with
// transparent windows, a PNG whose windows come as slots JSON (transparent
// surround, opaque design), and an opaque JPEG with sample photos.
std::map<std::string, std::string> make_templates();

// Slots JSON that belongs to "slots_frame.png".
std::string slots_frame_json();

}  // namespace tavelune::sim
