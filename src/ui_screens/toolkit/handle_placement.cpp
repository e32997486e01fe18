#include "ui_screens/toolkit/handle_placement.hpp"

namespace tavelune {

QPoint free_spot(const std::vector<QPoint>& candidates, QSize size, const std::vector<QRect>& occupied, QRect page) {
  if (candidates.empty()) return {};
  for (const QPoint& at : candidates) {
    const QRect spot(at, size);
    if (!page.contains(spot)) continue;
    bool clear = true;
    for (const QRect& o : occupied) clear = clear && !spot.intersects(o);
    if (clear) return at;
  }
  return candidates.front();
}

}  // namespace tavelune
