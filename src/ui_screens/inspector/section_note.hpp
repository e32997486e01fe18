#pragma once
#include <string>

// A text for a section's status box or note, with the kind of news it brings;
// the section turns the kind into a theme colour.
namespace tavelune::inspector {

enum class Tone { progress, muted, success, warning, failure };

struct Note {
  std::string text;
  Tone tone;
  bool operator==(const Note&) const = default;
};

}  // namespace tavelune::inspector
