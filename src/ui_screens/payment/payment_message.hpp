#pragma once
#include <string>

#include "core_logic/api/api_error.hpp"

namespace tavelune {

// What a line of the payment screen tells the customer; the page picks its
// colour from this, never from the words.
enum class MessageKind { Info, Waiting, Success, Error };

// A price that could not be had is told calmly when it is about the server
// (unreachable, unreadable, or the server's own words naming it), and as an
// error otherwise. Decided once, when the message is set.
inline MessageKind kind_of(const ApiError& e) {
  return e.message().find("server") != std::string::npos ? MessageKind::Info : MessageKind::Error;
}

}  // namespace tavelune
