#include "ui_screens/toolkit/handle_placement.hpp"

#include <algorithm>

namespace tavelune {
namespace {

bool covers_any(const QRect& spot, const std::vector<QRect>& rects) {
  return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return spot.intersects(r); });
}

// The nearest point that keeps a `size` rectangle inside `page` (its top-left
// corner when the page is the smaller one).
QPoint onto_page(QPoint at, QSize size, QRect page) {
  const int x = std::max(page.left(), std::min(at.x(), page.left() + page.width() - size.width()));
  const int y = std::max(page.top(), std::min(at.y(), page.top() + page.height() - size.height()));
  return {x, y};
}

}  // namespace

QPoint tag_spot(const std::vector<QPoint>& candidates, QSize size, const std::vector<QRect>& tags,
                const std::vector<QRect>& content, QRect page) {
  if (candidates.empty()) return onto_page(page.topLeft(), size, page);
  std::vector<QRect> everything = tags;
  everything.insert(everything.end(), content.begin(), content.end());
  for (const QPoint& at : candidates) {
    const QRect spot(at, size);
    if (page.contains(spot) && !covers_any(spot, everything)) return at;
  }
  for (const QPoint& at : candidates) {
    const QPoint on = onto_page(at, size, page);
    if (!covers_any(QRect(on, size), everything)) return on;
  }
  for (const QPoint& at : candidates) {
    const QPoint on = onto_page(at, size, page);
    if (!covers_any(QRect(on, size), tags)) return on;
  }
  // Down, then up, past the tags in the way, a few pixels apart from them.
  const QPoint first = onto_page(candidates.front(), size, page);
  const int step = std::max(1, size.height() / 2);
  for (int sign : {1, -1}) {
    for (QPoint at = first; page.contains(QRect(at, size)); at.ry() += sign * step)
      if (!covers_any(QRect(at, size), tags)) return at;
  }
  for (int y = page.top(); y + size.height() <= page.top() + page.height(); y += step)
    for (int x = page.left(); x + size.width() <= page.left() + page.width(); x += step)
      if (!covers_any(QRect(QPoint(x, y), size), tags)) return {x, y};
  return first;
}

}  // namespace tavelune
