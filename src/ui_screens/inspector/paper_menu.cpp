/*
 * Turns the paper options of a printer into menu entries, finds the saved choice among them and
 * words the notes and the summary. It also turns the operator's choices into a print request. The
 * functions keep no state and touch no widget: `paper_menu` comes first, and its result feeds
 * `saved_paper` and the hidden count in `paper_note`.
 */
#include "ui_screens/inspector/paper_menu.hpp"

#include <algorithm>

namespace tavelune::inspector {

PaperMenu paper_menu(const std::vector<printer::PaperOption>& options) {
  PaperMenu menu;
  for (const auto& option : options) {
    // Just the keys starting with "driver:" can be hidden, whatever size the others have. A driver
    // sheet of 297 × 420 is left out, one of 210 × 297 stays, and so does a side of exactly 320.
    if (option.kunci.rfind("driver:", 0) == 0 && std::max(option.lebar_mm, option.tinggi_mm) > BATAS_SISI_MM) {
      ++menu.hidden;
      continue;
    }
    menu.labels.push_back((option.bisa ? "" : "✕ ") + option.label);
    menu.options.push_back(option);
  }
  return menu;
}

std::optional<std::size_t> saved_paper(const PaperMenu& menu, const std::string& paper_key, long long paper_id) {
  const auto& options = menu.options;
  auto by_key = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.kunci == paper_key; });
  // An empty saved key means no key was saved, so it must not match an option whose own key is
  // empty. The index counts from 0 in `options`, without the menu's entry for the driver's
  // default.
  if (!paper_key.empty() && by_key != options.end()) return by_key - options.begin();
  // Code 0 marks a paper without a driver code; searching for it would pick the first such paper.
  if (paper_id == 0) return std::nullopt;
  auto by_code = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.kode == paper_id; });
  if (by_code != options.end()) return by_code - options.begin();
  return std::nullopt;
}

Note paper_note(const printer::PaperOption* option, int hidden) {
  Note note;
  // The order matters: a custom size that does not fit is reported as not fitting, not as
  // untested.
  if (!option)
    note = {"Memakai ukuran bawaan driver printer.", Tone::muted};
  else if (!option->bisa)
    note = {"✕ " + option->alasan + ".", Tone::failure};
  else if (option->asal == "kustom")
    note = {"Ukuran kustom — belum tentu diterima driver. Tekan Uji ukuran.", Tone::warning};
  else
    note = {"Ukuran bawaan driver: " + option->ket + ".", Tone::muted};
  if (hidden > 0) note.text += " (" + std::to_string(hidden) + " ukuran di atas 320 mm disembunyikan.)";
  return note;
}

namespace {
std::string default_name_text(const std::optional<std::string>& name) {
  return name && !name->empty() ? *name : "tidak ada";
}
}  // namespace

std::string printer_count_note(std::size_t count, const std::optional<std::string>& default_name) {
  return std::to_string(count) + " printer terpasang. Default Windows: " + default_name_text(default_name) + ".";
}

std::string printer_reload_note(std::size_t count, const std::optional<std::string>& default_name) {
  return std::to_string(count) + " printer terbaca. Default Windows: " + default_name_text(default_name) + ".";
}

// `paper_code` and `paper_size` exclude each other: a paper with a code gives just the code, one
// with code 0 just its width and height.
std::optional<long long> paper_code(const printer::PaperOption* paper) {
  if (!paper || paper->kode == 0) return std::nullopt;
  return paper->kode;
}

std::optional<std::pair<double, double>> paper_size(const printer::PaperOption* paper) {
  if (!paper || paper->kode != 0) return std::nullopt;
  return std::pair{paper->lebar_mm, paper->tinggi_mm};
}

printer::PrintRequest test_print_request(const PrintChoices& choices) {
  printer::PrintRequest request;
  request.printer_name = choices.printer;
  request.paper_id = paper_code(choices.paper);
  request.kertas_mm = paper_size(choices.paper);
  request.muat = choices.fit;
  request.kualitas = choices.quality;
  request.media = choices.media;
  request.borderless = choices.borderless;
  return request;
}

std::string print_summary(const std::string& printer, const std::string& paper, const std::string& media,
                          const std::string& quality, bool borderless) {
  return "Printer: " + (printer.empty() ? std::string("default Windows") : printer) + "  ·  Kertas: " + paper +
         "  ·  Media: " + media + "  ·  Kualitas: " + quality + "  ·  Tanpa tepi: " + (borderless ? "ya" : "tidak");
}

}  // namespace tavelune::inspector
