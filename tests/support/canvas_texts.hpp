/*
 * Reads back the texts drawn on a Canvas, so that a test can check what a screen shows.
 */
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "ui_screens/toolkit/canvas.hpp"

namespace tavelune::test {

// Every non-empty text on a canvas, bottom item first.
inline std::vector<std::string> canvas_texts(const Canvas& canvas) {
  std::vector<std::string> out;
  for (int id : canvas.find_withtag("all"))
    if (auto t = canvas.text_of(id); !t.empty()) out.push_back(t);
  return out;
}

// The text must equal one item's whole text; part of it does not match.
inline bool canvas_shows(const Canvas& canvas, const std::string& text) {
  const auto all = canvas_texts(canvas);
  return std::find(all.begin(), all.end(), text) != all.end();
}

}  // namespace tavelune::test
