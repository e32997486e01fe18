#pragma once
#include <map>
#include <optional>
#include <string>

#include "core_logic/record.hpp"

namespace tavelune::session {

// Photos per layout: the device's own count for `key` when it has one (kept
// to what a print holds), else the layout's.
int shots_for_layout(const std::string& key, const std::map<std::string, int>& layout_shots);

// Photos a frame design takes; the frame card shows it and the session takes
// it, so the two never disagree. First that counts: the design's own count
// when one print can hold it (whole numbers 1..MAX_PHOTO_WINDOWS, at most
// MAX_SHOTS taken: more windows repeat the photos); else the windows of its
// template file when one is known; else `layout_count`. 0 when none of them
// gives a count.
int frame_shots(const std::optional<long long>& design_count, const std::string& template_file, const Record& slots,
                int layout_count);

// Photos the session takes: the count fixed by its first photo; before that,
// frame_shots of the chosen frame with the layout's count.
int shots(const Record& s, const std::map<std::string, int>& layout_shots);

}  // namespace tavelune::session
