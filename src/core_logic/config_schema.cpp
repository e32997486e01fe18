#include "core_logic/config_schema.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "core_logic/config.hpp"
#include "core_logic/display_scale.hpp"
#include "core_logic/format_number.hpp"

namespace tavelune {
namespace {

// Int32: an integer the kiosk keeps in an int (sizes, indexes, seconds); a
// value beyond that range is refused rather than cut to 32 bits.
// DisplayScale: "auto", or a scale the screens can be drawn at, as a number or
// as the text of one (what `choose_display_scale` reads); anything else would
// silently fall back to "auto", so it is refused with a word to the operator.
enum class Kind { Text, TextOrNull, IntOrNull, Int, Int32, Number, Bool, Object, DisplayScale };

struct KeyType {
  const char* key;
  Kind kind;
};

// Every key the kiosk reads, with the type its readers rely on.
constexpr std::array<KeyType, 26> KEY_TYPES{{
    {"server_url", Kind::Text},
    {"device_id", Kind::IntOrNull},
    {"device_token", Kind::TextOrNull},
    {"device_name", Kind::TextOrNull},
    {"location", Kind::Text},
    {"session_timer_seconds", Kind::Int32},
    {"inspector_hold_seconds", Kind::Number},
    {"screen_configs", Kind::Object},
    {"custom_bg_path", Kind::TextOrNull},
    {"camera_index", Kind::Int32},
    {"camera_name", Kind::Text},
    {"camera_width", Kind::Int32},
    {"camera_height", Kind::Int32},
    {"camera_mirror", Kind::Bool},
    {"camera_aspect", Kind::Text},
    {"printer_name", Kind::Text},
    {"paper_key", Kind::Text},
    {"paper_id", Kind::Int},
    {"paper_w_mm", Kind::Number},
    {"paper_h_mm", Kind::Number},
    {"print_media", Kind::Int},
    {"print_quality", Kind::Text},
    {"print_borderless", Kind::Bool},
    {"print_fit", Kind::Text},
    {"printer_required", Kind::Bool},
    {"display_scale", Kind::DisplayScale},
}};

std::string kind_name(Kind k) {
  switch (k) {
    case Kind::Text: return "text";
    case Kind::TextOrNull: return "text or null";
    case Kind::IntOrNull: return "integer or null";
    case Kind::Int: return "integer";
    case Kind::Int32: return "integer from -2147483648 to 2147483647";
    case Kind::Number: return "number";
    case Kind::Bool: return "boolean";
    case Kind::Object: return "object";
    case Kind::DisplayScale:
      return "\"auto\" or a number from " + shortest(DISPLAY_SCALE_MIN) + " to " + shortest(DISPLAY_SCALE_MAX);
  }
  return "?";
}

bool usable_display_scale(const Record& v) {
  if (v.is_string() && v == "auto") return true;
  std::optional<double> scale;
  if (v.is_number()) scale = as_number(v);
  else if (v.is_string()) scale = parse_real(v.get<std::string>());
  return scale && std::isfinite(*scale) && *scale >= DISPLAY_SCALE_MIN && *scale <= DISPLAY_SCALE_MAX;
}

// nullopt: the value fits; otherwise the value to store instead (an integral
// float becomes an integer so later readers see one form).
std::optional<Record> fits(const Record& v, Kind k, bool& ok) {
  ok = true;
  switch (k) {
    case Kind::Text: ok = v.is_string(); break;
    case Kind::TextOrNull: ok = v.is_string() || v.is_null(); break;
    case Kind::Object: ok = v.is_object(); break;
    case Kind::Bool: ok = v.is_boolean(); break;
    case Kind::Number: ok = as_number(v).has_value(); break;
    case Kind::DisplayScale: ok = usable_display_scale(v); break;
    case Kind::IntOrNull:
      if (v.is_null()) break;
      [[fallthrough]];
    case Kind::Int:
    case Kind::Int32: {
      auto i = as_int(v);
      ok = i.has_value() && (k != Kind::Int32 || (*i >= std::numeric_limits<int>::min() && *i <= std::numeric_limits<int>::max()));
      if (ok && v.is_number_float()) return Record(*i);
      break;
    }
  }
  return std::nullopt;
}

// A refused number of the right sort, as opposed to a value of another type.
bool out_of_range(const Record& v, Kind k) {
  return k == Kind::DisplayScale ? as_number(v).has_value() : as_int(v).has_value();
}

}  // namespace

std::vector<std::string> rapikan_tipe_config(Record& config) {
  std::vector<std::string> problems;
  const Record& defaults = config_defaults();
  for (const auto& [key, kind] : KEY_TYPES) {
    auto it = config.find(key);
    if (it == config.end()) continue;
    bool ok = true;
    auto replacement = fits(*it, kind, ok);
    if (ok) {
      if (replacement) *it = *replacement;
      continue;
    }
    problems.push_back(std::string(key) + " has type " + it->type_name() + (out_of_range(*it, kind) ? " out of range" : "") +
                       ", expected " + kind_name(kind));
    if (defaults.contains(key))
      *it = defaults[key];
    else
      config.erase(key);
  }
  return problems;
}

}  // namespace tavelune
