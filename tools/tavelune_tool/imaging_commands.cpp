/*
 * Runs the tool's image commands: filtering a photo, composing a strip, making a print sheet or a
 * QR code, and printing template or layout geometry as JSON. The run functions check their
 * arguments, call the imaging functions and pass a picture to write_image or JSON to standard
 * output. They return 0 or throw: UsageError for a bad argument, std::runtime_error for a file
 * that cannot be used. imaging_commands ties them to their names and usage texts.
 */
#include <filesystem>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "arg_parser.hpp"
#include "commands.hpp"
#include "image_output.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/image_processor/filters.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/image_processor/template_analysis.hpp"

namespace tavelune::tool {
namespace {

using namespace tavelune::imaging;

// A photo for a strip needs no more than the largest window of a 300-dpi
// canvas shows (a one-photo receipt window, 2172 px tall); a larger one is
// reduced as it is read.
constexpr int STRIP_PHOTO_SIDE = 2200;

// An RGBA picture loses its alpha channel here without blending, so a transparent pixel shows
// whatever colour is stored under it.
cv::Mat read_photo(const std::string& path, bool for_strip = false) {
  auto img = for_strip ? load_image_at_least(path, {STRIP_PHOTO_SIDE, STRIP_PHOTO_SIDE}) : load_image(path);
  if (!img) throw std::runtime_error("cannot read image " + path);
  if (!img->has_alpha) return img->pixels;
  cv::Mat rgb;
  cv::cvtColor(img->pixels, rgb, cv::COLOR_RGBA2RGB);
  return rgb;
}

// A filter argument: a JSON object is a server filter record, anything else a
// name. The kiosk shows an unknown name unfiltered; an operator who typed one
// is told instead.
Record filter_argument(const std::string& text) {
  if (!text.empty() && text.front() == '{') {
    try {
      Record r = Record::parse(text);
      if (r.is_object()) return r;
    } catch (const std::exception&) {
    }
    // Malformed JSON lands here too, since the empty catch lets control fall through to this
    // throw. Text that starts with a brace is never tried as a filter name.
    throw UsageError("filter record is not a JSON object: " + text);
  }
  // The list for the error message grows during the search, so it is complete only when no name
  // matched.
  std::string known;
  for (const auto& name : FILTER_NAMES()) {
    if (name == text) return Record(text);
    known += (known.empty() ? "" : ", ") + name;
  }
  throw UsageError("unknown filter '" + text + "' (known: " + known + ")");
}

std::string layout_argument(const std::string& key) {
  if (is_layout_key(key)) return key;
  std::string known;
  for (const auto& l : LAYOUTS()) known += (known.empty() ? "" : ", ") + l.key;
  throw UsageError("unknown layout '" + key + "' (known: " + known + ")");
}

Record slots_json(const std::vector<SlotN>& slots) {
  Record out = Record::array();
  for (const auto& s : slots) out.push_back(Record(s));
  return out;
}

int run_filter(const Args& args) {
  ParsedArgs a(args, {"name", "intensity"});
  a.expect_positional(2, "IN OUT");
  auto name = a.value("name");
  if (!name) throw UsageError("--name is required");
  const Record filter = filter_argument(*name);
  const double intensity = a.number_value("intensity").value_or(100);
  // A bad OUT stops the command before the photo is read and filtered.
  check_output_name(a.positional()[1]);
  const cv::Mat photo = read_photo(a.positional()[0]);
  write_image(apply_filter(photo, filter, intensity), a.positional()[1]);
  return 0;
}

// Options that are not given leave the defaults of ComposeOptions in place, except the intensity,
// which is set to 100. The names, the template path and the numbers are checked before the first
// photo is read, so a mistyped argument costs no decoding.
int run_compose(const Args& args) {
  ParsedArgs a(args, {"layout", "photo", "template", "slots", "frame-color", "caption", "sub-caption", "filter",
                      "intensity", "shots"});
  a.expect_positional(1, "OUT");
  auto layout = a.value("layout");
  if (!layout) throw UsageError("--layout is required");
  check_output_name(a.positional()[0]);
  ComposeOptions o;
  o.layout_key = layout_argument(*layout);
  if (auto t = a.value("template")) {
    if (!std::filesystem::is_regular_file(*t)) throw std::runtime_error("template not found: " + *t);
    o.template_path = *t;
  }
  if (auto s = a.value("slots")) o.template_slots = *s;
  if (auto c = a.value("frame-color")) o.frame_color = *c;
  if (auto c = a.value("caption")) o.caption = *c;
  if (auto c = a.value("sub-caption")) o.sub_caption = *c;
  if (auto f = a.value("filter")) o.filter_name = filter_argument(*f);
  o.filter_intensity = a.number_value("intensity").value_or(100);
  if (auto n = a.int_value("shots")) o.shots = *n;
  std::vector<cv::Mat> photos;
  for (const auto& p : a.values("photo")) photos.push_back(read_photo(p, /*for_strip=*/true));
  write_image(compose(photos, o), a.positional()[0]);
  return 0;
}

int run_slots(const Args& args) {
  ParsedArgs a(args, {"slots"});
  a.expect_positional(1, "TEMPLATE");
  const std::filesystem::path tpl = a.positional()[0];
  if (!std::filesystem::is_regular_file(tpl)) throw std::runtime_error("template not found: " + tpl.string());
  // A null record stands for no --slots; otherwise the typed text is passed on as a string, not
  // parsed here.
  Record slots_arg = a.value("slots") ? Record(*a.value("slots")) : Record();
  Record out = Record::object();
  auto canvas = template_canvas_size(tpl);
  out["canvas"] = canvas ? Record::array({canvas->first, canvas->second}) : Record();
  auto windows = template_windows(tpl, slots_arg);
  out["slots"] = windows ? slots_json(*windows) : Record();
  // One shot per window: three windows give 3. Without a window list both slots and shots are
  // null, which a reader can tell from an empty list with 0 shots.
  out["shots"] = windows ? Record(windows->size()) : Record();
  std::cout << out.dump() << "\n";
  return 0;
}

int run_layout(const Args& args) {
  ParsedArgs a(args, {});
  a.expect_positional(2, "KEY N");
  const int n = parse_int(a.positional()[1], "N");
  Record out = Record::object();
  // Set before the loop, so a layout that yields no windows prints an empty array and not a
  // missing value.
  out["slots"] = Record::array();
  for (const auto& s : slots_for(layout_argument(a.positional()[0]), n)) out["slots"].push_back(Record(std::vector<double>(s.begin(), s.end())));
  std::cout << out.dump() << "\n";
  return 0;
}

int run_sheet(const Args& args) {
  ParsedArgs a(args, {});
  a.expect_positional(2, "IN OUT");
  check_output_name(a.positional()[1]);
  write_image(print_sheet(read_photo(a.positional()[0])), a.positional()[1]);
  return 0;
}

int run_qr(const Args& args) {
  ParsedArgs a(args, {"size"});
  a.expect_positional(2, "TEXT OUT");
  check_output_name(a.positional()[1]);
  const int size = a.int_value("size").value_or(320);
  // Checked before the encoder is called; the default of 320 lies within the range.
  if (size <= 0 || size > 10000) throw UsageError("--size must be between 1 and 10000");
  const std::string& text = a.positional()[0];
  if (text.empty()) throw UsageError("TEXT must not be empty");
  // The length limit counts bytes, not characters: 1000 characters of three UTF-8 bytes each make
  // 3000 bytes and are refused.
  auto qr = qr_image(text, size);
  // Level M holds at most 2331 bytes (version 40); the encoder refuses more.
  if (!qr) throw UsageError("TEXT is too long for a QR code (" + std::to_string(text.size()) + " bytes, at most 2331)");
  write_image(*qr, a.positional()[1]);
  return 0;
}

}  // namespace

// main finds a command by the first field and prints the second in the help and after a usage
// error. A new option has to be added both to that text and to the names its run function gives
// ParsedArgs.
std::vector<Command> imaging_commands() {
  return {
      {"filter", "filter --name NAME_OR_JSON_RECORD [--intensity N] IN OUT", "apply a photo filter", run_filter},
      {"compose",
       "compose --layout KEY [--photo FILE]... [--template FILE] [--slots JSON] [--frame-color HEX] "
       "[--caption TEXT] [--sub-caption TEXT] [--filter NAME_OR_JSON_RECORD] [--intensity N] [--shots N] OUT",
       "compose a strip (.jpg at 300 dpi, or .png)", run_compose},
      {"slots", "slots TEMPLATE [--slots JSON]", "print the canvas and photo windows of a template as JSON", run_slots},
      {"layout", "layout KEY N", "print the photo windows of a layout for N photos as JSON", run_layout},
      {"sheet", "sheet IN OUT", "make the print sheet of a strip", run_sheet},
      {"qr", "qr TEXT OUT [--size N]", "write a QR code image", run_qr},
  };
}

}  // namespace tavelune::tool
