#pragma once
#include <string>

#include "ui_screens/inspector/section_note.hpp"

class QLabel;

namespace tavelune::inspector {

// The theme colour of a kind of news.
std::string tone_colour(Tone tone);
// Writes `note` into a status box or note label, in its colour.
void show_note(QLabel* label, const Note& note);

}  // namespace tavelune::inspector
