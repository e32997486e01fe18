#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace tavelune {

// Where a handle of `size` goes: the first of `candidates` that stays on the
// page and covers none of `occupied` (texts of the screen, other handles); the
// first candidate when every one covers something.
QPoint free_spot(const std::vector<QPoint>& candidates, QSize size, const std::vector<QRect>& occupied, QRect page);

}  // namespace tavelune
