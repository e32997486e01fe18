/*
 * Decides how many photos a session takes by trying sources in a fixed order. shots() takes the
 * count already fixed in the session record; otherwise it hands the frame's own count, its
 * template file and the layout's count to frame_shots(), which uses the first that gives a usable
 * number.
 */
#include "core_logic/session/session_shots.hpp"

#include <algorithm>

#include "core_logic/diag.hpp"
#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/image_processor/template_analysis.hpp"
#include "core_logic/session/session_record.hpp"

namespace tavelune::session {

int shots_for_layout(const std::string& key, const std::map<std::string, int>& layout_shots) {
  auto it = layout_shots.find(key);
  return imaging::shots_for(key, it == layout_shots.end() ? Record() : Record(it->second));
}

int frame_shots(const std::optional<long long>& design_count, const std::string& template_file, const Record& slots,
                int layout_count) {
  // Two limits apply: a count up to MAX_PHOTO_WINDOWS is accepted but cut to MAX_SHOTS, while a
  // larger one is logged and dropped altogether.
  if (design_count && *design_count > 0) {
    if (*design_count <= imaging::MAX_PHOTO_WINDOWS)
      return static_cast<int>(std::min<long long>(*design_count, imaging::MAX_SHOTS));
    // A count beyond what one print holds is the server's mistake; the
    // template's own windows or the layout decide instead.
    diag_once("frames", "shots " + std::to_string(*design_count) + " ditolak: paling banyak " +
                            std::to_string(imaging::MAX_PHOTO_WINDOWS) + " foto");
  }
  if (!template_file.empty()) {
    std::optional<int> n;
    // A template that cannot be analysed must not stop the session: the exception leaves n empty
    // and the layout's count is used.
    try {
      n = imaging::template_shots(template_file, slots);
    } catch (const std::exception&) {
    }
    if (n && *n > 0) return std::min(*n, imaging::MAX_SHOTS);
  }
  return std::max(0, layout_count);
}

int shots(const Record& s, const std::map<std::string, int>& layout_shots) {
  if (!is_open(s)) return shots_for_layout("", layout_shots);
  // Checked before the frame, so a template file that arrives between two photos cannot change the
  // count midway.
  if (auto fixed = fixed_shots(s)) return *fixed;
  const Record* design = find_key(s, session_key::FRAME_SHOTS);
  const Record* slots = find_key(s, session_key::FRAME_SLOTS);
  return frame_shots(design ? as_int(*design) : std::nullopt, frame_template_path(s), slots ? *slots : Record(),
                     shots_for_layout(layout_key(s), layout_shots));
}

}  // namespace tavelune::session
