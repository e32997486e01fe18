#pragma once
#include <string>

#include "core_logic/record.hpp"

namespace tavelune::api {

// Judges one HTTP reply the way every JSON exchange is judged: returns the
// whole reply object on success, otherwise throws ApiError or AuthError. Never
// throws anything else, whatever the body holds.
Record judge_reply(long http_status, const std::string& body);

}  // namespace tavelune::api
