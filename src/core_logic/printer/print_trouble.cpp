/*
 * Translates the spooler's reason words into short trouble texts. trouble_of does the lookup;
 * error_trouble adds a general text for errors it has no name for, and not_ready_trouble uses that
 * to explain why a printer takes no work. operator_words attaches the raw words for the operator.
 * An empty result from the last two lookups means no trouble to name.
 */
#include "core_logic/printer/print_trouble.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace tavelune::printer {

std::string trouble_of(const std::string& reasons, bool paused, const std::string& fallback) {
  // Warnings ("media-low-warning") never stop a print: only errors and bare
  // reasons name a trouble.
  static const std::array<std::pair<const char*, const char*>, 9> known{{
      {"media-empty", "Kertas habis"},
      {"media-needed", "Kertas habis"},
      {"media-jam", "Kertas macet"},
      {"marker-supply-empty", "Tinta atau pita habis"},
      {"door-open", "Penutup printer terbuka"},
      {"cover-open", "Penutup printer terbuka"},
      {"offline", "Printer tidak tersambung"},
      {"connecting-to-device", "Printer tidak tersambung"},
      {"timed-out", "Printer tidak tersambung"},
  }};
  std::size_t pos = 0;
  while (pos < reasons.size()) {
    // The last word has no blank after it, so the missing position is cut to the text's length.
    const std::size_t end = std::min(reasons.find(' ', pos), reasons.size());
    const std::string word = reasons.substr(pos, end - pos);
    pos = end + 1;
    if (word.size() >= 8 && word.compare(word.size() - 8, 8, "-warning") == 0) continue;
    // Reports are skipped like warnings, except those starting with "offline", which still mean a
    // lost connection.
    if (word.size() >= 7 && word.compare(word.size() - 7, 7, "-report") == 0 && word.rfind("offline", 0) != 0) continue;
    // Prefixes are compared, so "media-empty-error" finds "media-empty". The first recognised word
    // in `reasons` decides, not the order of the table.
    for (const auto& [prefix, text] : known)
      if (word.rfind(prefix, 0) == 0) return text;
  }
  return paused ? "Printer dijeda" : fallback;
}

std::string error_trouble(const std::string& reasons) {
  if (std::string named = trouble_of(reasons, false, ""); !named.empty()) return named;
  std::size_t pos = 0;
  while (pos < reasons.size()) {
    const std::size_t end = std::min(reasons.find(' ', pos), reasons.size());
    // Needs text before the suffix: "fuser-error" gives UNNAMED_ERROR, while an unknown bare
    // reason gives nothing.
    if (end - pos > 6 && reasons.compare(end - 6, 6, "-error") == 0) return UNNAMED_ERROR;
    pos = end + 1;
  }
  return "";
}

std::string operator_words(const std::string& trouble, const std::string& reasons, const std::string& message) {
  std::string detail = reasons;
  // "Kertas habis" with both details becomes "Kertas habis (media-empty-error; Media empty)".
  if (!message.empty()) detail += (detail.empty() ? "" : "; ") + message;
  return detail.empty() ? trouble : trouble + " (" + detail + ")";
}

std::string not_ready_trouble(const PrinterStatus& s) {
  if (!s.found) return "Printer tidak tersambung";
  // A printer that is running and accepting jobs is ready even if its reasons list an error.
  if (!s.stopped && s.accepting) return "";
  const std::string error = error_trouble(s.reasons);
  return error.empty() ? "Printer dijeda" : error;
}

}  // namespace tavelune::printer
