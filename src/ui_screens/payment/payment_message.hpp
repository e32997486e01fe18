#pragma once
#include <string>

#include "core_logic/api/api_error.hpp"

namespace tavelune {

// What a line of the payment screen tells the customer; the page picks its
// colour from this, never from the words.
enum class MessageKind { Info, Waiting, Success, Error };

// A failure to reach or read the server is the kiosk's line, not the bill:
// told calmly. Anything the server refused is an error.
inline MessageKind kind_of(const ApiError& e) {
  const std::string code = e.code.value_or("");
  return code == "network" || code == "bad_json" || code == "bad_token" ? MessageKind::Info : MessageKind::Error;
}

}  // namespace tavelune
