#pragma once
#include <QSize>
#include <optional>

namespace tavelune {

// Chooses the display scale of this run (the `display_scale` key of
// config.json, on the primary screen or on `drawn_size` when only a picture
// is drawn) and hands it to Qt's high-DPI scaling, which then draws text,
// shapes and input at that scale. Must run before the QApplication exists.
// A QT_SCALE_FACTOR set from outside is left to rule.
void set_up_display_scale(int& argc, char** argv, std::optional<QSize> drawn_size);

// Call once the QApplication exists: programs the kiosk starts (a restart)
// choose their own scale again.
void forget_display_scale_request();

}  // namespace tavelune
