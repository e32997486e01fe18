#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/printer/paper.hpp"
#include "core_logic/printer/printer_handler.hpp"
#include "ui_screens/inspector/section_note.hpp"

// The paper choices the printer section offers and what it says about them,
// apart from the widgets that show them.
namespace tavelune::inspector {

// Driver sizes with a longer side beyond this are not offered: the kiosk
// prints photos and strips, and the big sheets only crowd the menu.
inline constexpr double BATAS_SISI_MM = 320;

struct PaperMenu {
  std::vector<std::string> labels;              // parallel to `options`
  std::vector<printer::PaperOption> options;
  int hidden = 0;                               // driver sizes left out
};

// The options in order, driver sizes beyond BATAS_SISI_MM left out and
// counted; options that do not fit are labelled "✕ ".
PaperMenu paper_menu(const std::vector<printer::PaperOption>& options);

// The option a saved choice stands for: by its key, else the first with the
// saved driver code (when not 0); nothing means the driver's default.
std::optional<std::size_t> saved_paper(const PaperMenu& menu, const std::string& paper_key, long long paper_id);

// The note under the paper menu; `option` null for the driver's default.
Note paper_note(const printer::PaperOption* option, int hidden);

// "{n} printer terpasang. Default Windows: {name}." and its reload twin.
std::string printer_count_note(std::size_t count, const std::optional<std::string>& default_name);
std::string printer_reload_note(std::size_t count, const std::optional<std::string>& default_name);

struct PrintChoices {
  std::string printer;                           // empty: the default printer
  const printer::PaperOption* paper = nullptr;   // null: the driver's default
  std::string fit = "pas";
  std::string quality = "standar";
  long long media = 0;                           // 0: the driver's default
  bool borderless = false;
};
// A driver code when the paper has one, else its size; neither for the
// driver's default.
std::optional<long long> paper_code(const printer::PaperOption* paper);
std::optional<std::pair<double, double>> paper_size(const printer::PaperOption* paper);
printer::PrintRequest test_print_request(const PrintChoices& choices);

// The status box's summary of the current choices.
std::string print_summary(const std::string& printer, const std::string& paper, const std::string& media,
                          const std::string& quality, bool borderless);

}  // namespace tavelune::inspector
