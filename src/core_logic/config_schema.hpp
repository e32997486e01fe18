#pragma once
#include <string>
#include <vector>

#include "core_logic/record.hpp"

namespace tavelune {

// Brings every known key of a loaded configuration to its documented type. A
// value of the wrong type is replaced by the key's default, or removed when the
// key has none (its readers then use their own default). Unknown keys are left
// alone. Returns one problem text per repaired key; the texts name the key and
// the types, never the value (the file holds the device token).
std::vector<std::string> rapikan_tipe_config(Record& config);

}  // namespace tavelune
