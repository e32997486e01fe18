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

int shots(const Record& s, const std::map<std::string, int>& layout_shots) {
  if (!is_open(s)) return shots_for_layout("", layout_shots);
  if (auto n = int_or(s, session_key::FRAME_SHOTS, 0); n > 0) {
    // A count beyond what one print holds is the server's mistake; the
    // template's own windows or the layout decide instead.
    // The frame screen promised at most MAX_SHOTS photos for this design.
    if (n <= imaging::MAX_PHOTO_WINDOWS) return static_cast<int>(std::min<long long>(n, imaging::MAX_SHOTS));
    diag_once("frames", "shots " + std::to_string(n) + " ditolak: paling banyak " +
                            std::to_string(imaging::MAX_PHOTO_WINDOWS) + " foto");
  }
  const std::string tpl = frame_template_path(s);
  if (!tpl.empty()) {
    const Record* slots = find_key(s, session_key::FRAME_SLOTS);
    if (auto n = imaging::template_shots(tpl, slots ? *slots : Record()); n && *n > 0)
      return std::min(*n, imaging::MAX_SHOTS);   // more windows repeat the photos
  }
  return shots_for_layout(layout_key(s), layout_shots);
}

}  // namespace tavelune::session
