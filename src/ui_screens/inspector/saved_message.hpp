#pragma once
#include <string>

#include "core_logic/record.hpp"

// How the status line names a stored value: switches as True or False,
// numbers in their shortest decimal form, texts as they are.
namespace tavelune::inspector {

std::string shown_value(const Record& value);
// "✓ Disimpan: {kunci} → {nilai}"
std::string saved_message(const std::string& kunci, const Record& nilai);

}  // namespace tavelune::inspector
