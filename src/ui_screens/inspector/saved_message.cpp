/*
 * Puts a stored value into words by testing its type, and builds the status line from that.
 */
#include "ui_screens/inspector/saved_message.hpp"

#include "core_logic/format_number.hpp"

namespace tavelune::inspector {

std::string shown_value(const Record& value) {
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_float()) return shortest(value.get<double>());
  // Whole numbers, null, arrays and objects end here as JSON text.
  return value.dump();
}

std::string saved_message(const std::string& kunci, const Record& nilai) {
  return "✓ Disimpan: " + kunci + " → " + shown_value(nilai);
}

}  // namespace tavelune::inspector
