/*
 * Maps the kind of a note to a theme colour and puts its text and that colour on a label together.
 */
#include "ui_screens/inspector/note_label.hpp"

#include <QLabel>

#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {

std::string tone_colour(Tone tone) {
  switch (tone) {
    case Tone::progress: return theme::TEXT_SECOND;
    case Tone::muted: return theme::MUTED;
    case Tone::success: return theme::SUCCESS;
    case Tone::warning: return theme::WARNING;
    case Tone::failure: return theme::ACCENT_DARK;
  }
  // Reached only by a value outside the enumerators; it gets the same colour as progress.
  return theme::TEXT_SECOND;
}

void show_note(QLabel* label, const Note& note) {
  label->setTextFormat(Qt::PlainText);   // driver and device names are no markup
  label->setText(QString::fromStdString(note.text));
  set_label_colour(label, tone_colour(note.tone));
}

}  // namespace tavelune::inspector
