/*
 * Mixes colours, spaces out capitals, and measures, shrinks and wraps text. Both muat and bungkus
 * take their widths from a replaceable measure function, by default ukur, which asks Qt's font
 * metrics and remembers the answer. That memory is a static map without a lock, so measuring
 * belongs on one thread.
 */
#include "ui_screens/toolkit/glass_text.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace tavelune::glass {

// If either colour does not parse, `a` comes back unchanged.
std::string mix(const std::string& a, const std::string& b, double t) {
  int ca[3], cb[3];
  if (!theme::parse_rrggbb(a, ca) || !theme::parse_rrggbb(b, cb)) return a;
  t = std::clamp(t, 0.0, 1.0);
  char out[8];
  int c[3];
  for (int i = 0; i < 3; ++i) c[i] = static_cast<int>(std::nearbyint(ca[i] + (cb[i] - ca[i]) * t));
  std::snprintf(out, sizeof out, "#%02x%02x%02x", c[0], c[1], c[2]);
  return out;
}

std::string spaced(const std::string& text, int gap) {
  std::string upper;
  for (unsigned char ch : text) upper.push_back(static_cast<char>(std::toupper(ch)));
  const std::string inner(std::max(0, gap), ' '), between(std::max(0, 3 * gap), ' ');
  std::string out;
  std::size_t start = 0;
  bool first_word = true;
  while (true) {
    // Splitting at single spaces turns a double space into an empty word, so the wide gap is added
    // twice.
    const std::size_t space = upper.find(' ', start);
    const std::string word = upper.substr(start, space == std::string::npos ? std::string::npos : space - start);
    if (!first_word) out += between;
    first_word = false;
    // Characters of a word, UTF-8 sequences kept whole.
    bool first_char = true;
    for (std::size_t i = 0; i < word.size();) {
      std::size_t len = 1;
      const unsigned char c = static_cast<unsigned char>(word[i]);
      // The lead byte gives the length of the sequence: "é" starts with 0xC3 and takes 2 bytes.
      // Without this the spaces would split it into invalid text.
      if (c >= 0xF0) len = 4;
      else if (c >= 0xE0) len = 3;
      else if (c >= 0xC0) len = 2;
      if (!first_char) out += inner;
      out += word.substr(i, len);
      first_char = false;
      i += len;
    }
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return out;
}

double ukur(const std::string& text, const theme::FontDesc& font) {
  static std::map<std::pair<std::string, std::string>, double> cache;
  // The key must hold every font field that affects the width, or two fonts would share one
  // measurement.
  const std::string key = font.family + "|" + std::to_string(font.size) + "|" + font.weight;
  auto it = cache.find({key, text});
  if (it != cache.end()) return it->second;
  const double w = QFontMetricsF(theme::to_qfont(font)).horizontalAdvance(QString::fromStdString(text));
  if (cache.size() > 4000) cache.clear();
  cache[{key, text}] = w;
  return w;
}

int tinggi(const theme::FontDesc& font) {
  const QFontMetricsF m(theme::to_qfont(font));
  return static_cast<int>(std::lround(m.ascent() + m.descent()));
}

theme::FontDesc muat(const std::string& text, const theme::FontDesc& font, double maks_lebar, int min_size,
                     const Measure& measure) {
  if (maks_lebar <= 0 || text.empty()) return font;
  if (measure(text, font) <= maks_lebar) return font;
  int lo = min_size, hi = font.size;
  while (lo < hi) {
    // Binary search, relying on width growing with size. Rounding up matters: with lo = 9 and hi =
    // 10, rounding down would try 9 forever. If 15 is the largest fit between 9 and 20, it tries
    // 15, 18 and 16. The width at `min_size` is not checked, so the text may still be too wide
    // there.
    const int mid = (lo + hi + 1) / 2;
    if (measure(text, theme::FontDesc{font.family, mid, font.weight}) <= maks_lebar) lo = mid;
    else hi = mid - 1;
  }
  return theme::FontDesc{font.family, std::max(min_size, lo), font.weight};
}

std::vector<std::string> bungkus(const std::string& text, const theme::FontDesc& font, double maks_lebar,
                                 const Measure& measure) {
  std::istringstream words(text);
  std::vector<std::string> lines;
  std::string line, word;
  while (words >> word) {
    const std::string candidate = line.empty() ? word : line + " " + word;
    // The check for an empty line lets an overlong word start its own line without pushing a blank
    // one before it.
    if (!line.empty() && measure(candidate, font) > maks_lebar) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
  }
  // Guarantees at least one line, even for text of spaces alone.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace tavelune::glass
