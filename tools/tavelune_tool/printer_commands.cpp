/*
 * Runs the printer commands: queries that print one line of JSON, and two commands that send a job
 * and report its outcome. paper_id and paper_mm read the paper choice for margins and for both
 * printing commands; request_from adds the other options and builds the PrintRequest. Bad option
 * values throw UsageError before a job is sent.
 */
#include <chrono>
#include <iostream>
#include <set>

#include "arg_parser.hpp"
#include "commands.hpp"
#include "core_logic/printer/printer_handler.hpp"

namespace tavelune::tool {
namespace {

using namespace tavelune::printer;

// Splits at the first x or X: "100x148" gives a width of 100 and a height of 148. Zero is refused
// and 5000 is still accepted. No option gives nullopt, which leaves the size unset.
std::optional<std::pair<double, double>> paper_mm(const ParsedArgs& a) {
  auto v = a.value("paper-mm");
  if (!v) return std::nullopt;
  const auto x = v->find_first_of("xX");
  if (x == std::string::npos) throw UsageError("--paper-mm wants WxH in millimetres");
  const double w = parse_number(v->substr(0, x), "--paper-mm width"), h = parse_number(v->substr(x + 1), "--paper-mm height");
  if (w <= 0 || h <= 0 || w > 5000 || h > 5000) throw UsageError("--paper-mm must be between 0 and 5000 mm per side");
  return std::pair{w, h};
}

std::optional<long long> paper_id(const ParsedArgs& a) {
  auto v = a.value("paper-id");
  if (!v) return std::nullopt;
  std::size_t used = 0;
  long long id = 0;
  try {
    id = std::stoll(*v, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // std::stoll stops at the first character that is no digit, so "12abc" yields 12 with used at 2
  // of 5 and is refused here. The test for 0 catches failed conversions, including an empty value,
  // whose size would equal used.
  if (used == 0 || used != v->size()) throw UsageError("--paper-id must be a whole number");
  // Reached only when --paper-id was given, so this one check covers the conflict for every caller
  // that reads both options.
  if (a.value("paper-mm")) throw UsageError("give --paper-id or --paper-mm, not both");
  return id;
}

int run_printers(const Args& args) {
  ParsedArgs a(args, {});
  a.expect_positional(0, "no arguments");
  // The default stays null when the system names no default printer, so the key is present either
  // way.
  Record out{{"available", is_available()}, {"default", Record()}, {"printers", Record::array()}};
  if (auto d = default_printer()) out["default"] = *d;
  for (const auto& p : list_printers()) out["printers"].push_back(p);
  std::cout << out.dump() << "\n";
  return 0;
}

int run_papers(const Args& args) {
  ParsedArgs a(args, {"printer"});
  a.expect_positional(0, "no positional arguments");
  const std::string printer = a.value("printer").value_or("");
  Record out{{"papers", Record::array()}, {"media", Record::array()}, {"options", Record::array()}};
  // A paper is an array of code, name and a nested width and height in millimetres.
  for (const auto& p : paper_sizes(printer)) out["papers"].push_back({p.code, p.name, {p.w_mm, p.h_mm}});
  // The third element falls back to the name when the driver gives no keyword.
  for (const auto& m : media_types(printer)) out["media"].push_back({m.code, m.name, m.keyword.empty() ? m.name : m.keyword});
  const auto l = paper_limits(printer);
  // Two pairs, smallest then largest: [[min_w, min_h], [max_w, max_h]].
  out["limits"] = {{l.min_w, l.min_h}, {l.max_w, l.max_h}};
  for (const auto& o : paper_options(printer)) out["options"].push_back(o.to_record());
  std::cout << out.dump() << "\n";
  return 0;
}

int run_margins(const Args& args) {
  ParsedArgs a(args, {"printer", "paper-id", "paper-mm"});
  a.expect_positional(0, "no positional arguments");
  std::cout << margin_info(a.value("printer").value_or(""), paper_id(a), paper_mm(a)).to_record().dump() << "\n";
  return 0;
}

int run_check_paper(const Args& args) {
  ParsedArgs a(args, {"printer"});
  a.expect_positional(1, "KUNCI (empty for the driver's default)");
  const std::string printer = a.value("printer").value_or("");
  const std::string kunci = a.positional()[0];
  // An empty KUNCI must still be given as an argument; it leaves opsi unset, which asks about the
  // driver's default. An unknown key throws below and never reaches cek_kertas, where it would
  // pass for that default.
  std::optional<PaperOption> opsi;
  if (!kunci.empty()) {
    opsi = find_paper(kunci, printer);
    if (!opsi) throw UsageError("no paper option '" + kunci + "' on this printer");
  }
  std::cout << cek_kertas(opsi, printer).to_record().dump() << "\n";
  return 0;
}

// Builds the request for both print and test-page; the path is left for run_print to fill in,
// since a test page has no file.
PrintRequest request_from(const ParsedArgs& a) {
  PrintRequest q;
  q.printer_name = a.value("printer").value_or("");
  q.copies = a.int_value("copies").value_or(1);
  q.paper_id = paper_id(a);
  q.kertas_mm = paper_mm(a);
  q.muat = a.value("fit").value_or("pas");
  if (q.muat != "pas" && q.muat != "isi") throw UsageError("--fit must be pas or isi");
  // Stays unset when the option is missing, so only a quality that was typed is checked against
  // the known keys.
  q.kualitas = a.value("quality");
  if (q.kualitas && !KUALITAS_KODE(*q.kualitas)) throw UsageError("--quality must be draft, rendah, standar or tinggi");
  q.media = a.int_value("media").value_or(0);
  q.borderless = a.flag("borderless");
  // With neither flag, q.landscape keeps the default of PrintRequest, so the orientation is set
  // only on request.
  if (a.flag("landscape") && a.flag("portrait")) throw UsageError("give --landscape or --portrait, not both");
  if (a.flag("landscape")) q.landscape = true;
  if (a.flag("portrait")) q.landscape = false;
  q.output_file = a.value("output-file");
  // A job the spooler took is not yet a sheet: wait for how it ends.
  q.follow_limit = std::chrono::minutes(2);
  return q;
}

// Shared by print and test-page so that both accept the same options; the opts text in
// printer_commands has to list the same names.
const std::set<std::string> PRINT_VALUES{"printer", "copies", "paper-id", "paper-mm", "fit", "quality", "media", "output-file"};
const std::set<std::string> PRINT_FLAGS{"borderless", "landscape", "portrait"};

// Turns the result into an exit code; a failed job is reported on standard output with code 1,
// without an exception.
int report(const PrintResult& r) {
  std::cout << r.message << "\n";
  return r.ok ? 0 : 1;
}

int run_print(const Args& args) {
  ParsedArgs a(args, PRINT_VALUES, PRINT_FLAGS);
  a.expect_positional(1, "FILE");
  PrintRequest q = request_from(a);
  q.path = a.positional()[0];
  return report(print_image(q));
}

int run_test_page(const Args& args) {
  ParsedArgs a(args, PRINT_VALUES, PRINT_FLAGS);
  a.expect_positional(0, "no FILE");
  return report(test_page(request_from(a)));
}

}  // namespace

std::vector<Command> printer_commands() {
  const std::string opts =
      "[--printer NAME] [--copies N] [--paper-id N | --paper-mm WxH] [--fit pas|isi] [--quality KEY] [--media N] "
      "[--borderless] [--landscape | --portrait] [--output-file F]";
  return {
      {"printers", "printers", "list printers and the default as JSON", run_printers},
      {"papers", "papers [--printer NAME]", "driver papers, media, limits and paper options as JSON", run_papers},
      {"margins", "margins [--printer NAME] [--paper-id N | --paper-mm WxH]", "the unprinted margin as JSON", run_margins},
      {"check-paper", "check-paper [--printer NAME] KUNCI", "check that the driver takes a paper option", run_check_paper},
      {"print", "print " + opts + " FILE", "print an image", run_print},
      {"test-page", "test-page " + opts, "print the test page", run_test_page},
  };
}

}  // namespace tavelune::tool
