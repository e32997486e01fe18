#pragma once
#include <QPixmap>
#include <array>
#include <string>

namespace tavelune::inspector {

// The pale background behind a shape preview: each channel of the accent
// moved 62 % of the way to white; an unreadable accent counts as (200, 210, 225).
std::array<int, 3> thumb_tint(const std::string& accent);

// A small glass-lens preview of `shape` in `accent`, its larger side `px`
// (each side at least 8). The lens bitmap is shared through the image cache;
// the pixmap is new on every call.
QPixmap shape_thumb(const std::string& shape, const std::string& accent, int px = 40);

}  // namespace tavelune::inspector
