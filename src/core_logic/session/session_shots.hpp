#pragma once
#include <map>
#include <string>

#include "core_logic/record.hpp"

namespace tavelune::session {

// Photos per layout: the device's own count for `key` when it has one (kept
// to what a print holds), else the layout's.
int shots_for_layout(const std::string& key, const std::map<std::string, int>& layout_shots);

// Photos the session takes: the chosen frame's count, else the windows of its
// template on disk, else the layout's count.
int shots(const Record& s, const std::map<std::string, int>& layout_shots);

}  // namespace tavelune::session
