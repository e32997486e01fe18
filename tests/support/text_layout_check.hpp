#pragma once
#include <QRectF>
#include <QSizeF>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ui_screens/toolkit/canvas.hpp"

namespace tavelune::test {

// What a customer would see as broken in a drawn screen: two texts whose
// glyphs touch, a text running out of the panel it stands on, or off the page.
// Halo copies of a text (the same words a few pixels around it) count as the
// text itself. A panel is the nearest image below the text that is at least
// partly opaque where the text's middle is; the page background is no panel.
inline std::vector<std::string> text_layout_faults(const Canvas& canvas, QSizeF page) {
  struct Text {
    int id;
    std::string words;
    QRectF ink;
    std::size_t rank;
  };
  const std::vector<int> order = canvas.stacking_order();
  std::vector<Text> texts;
  std::vector<std::pair<std::size_t, QRectF>> panels;
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const int id = order[rank];
    const QRectF ink = canvas.ink_box(id);
    if (ink.isEmpty()) continue;
    if (canvas.is_text(id)) texts.push_back({id, canvas.text_of(id), ink, rank});
    else if (canvas.is_image(id) && ink.width() * ink.height() < 0.9 * page.width() * page.height())
      panels.emplace_back(rank, ink);
  }
  // Keep only the topmost of each group of halo copies.
  std::vector<Text> shown;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    bool covered = false;
    for (std::size_t j = i + 1; j < texts.size() && !covered; ++j)
      covered = texts[j].words == texts[i].words && std::abs(texts[j].ink.center().x() - texts[i].ink.center().x()) <= 3.5 &&
                std::abs(texts[j].ink.center().y() - texts[i].ink.center().y()) <= 3.5;
    if (!covered) shown.push_back(texts[i]);
  }
  std::vector<std::string> faults;
  const QRectF page_box(QPointF(0, 0), page);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Text& t = shown[i];
    if (!page_box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(t.ink)) faults.push_back("'" + t.words + "' leaves the page");
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      // Glyphs that touch read as one word: a pixel of air between texts is the least.
      const QRectF both = t.ink.adjusted(-1, -1, 1, 1).intersected(shown[j].ink);
      if (both.width() > 0 && both.height() > 0)
        faults.push_back("'" + t.words + "' collides with '" + shown[j].words + "'");
    }
    const QRectF* panel = nullptr;
    for (const auto& [rank, box] : panels)
      if (rank < t.rank && box.contains(t.ink.center())) panel = &box;
    if (panel && !panel->adjusted(-1, -1, 1, 1).contains(t.ink)) faults.push_back("'" + t.words + "' leaves its panel");
  }
  return faults;
}

}  // namespace tavelune::test
