#pragma once
#include <optional>
#include <stdexcept>
#include <string>

namespace tavelune {

// Every failure of a server call: a message for people, the HTTP status (0
// without a reply) and a short code.
class ApiError : public std::runtime_error {
 public:
  ApiError(std::string message, int status_code, std::optional<std::string> code)
      : std::runtime_error(message), status_code(status_code), code(std::move(code)) {}
  std::string message() const { return what(); }
  // True for a refused token, also on a copy that was sliced to ApiError on
  // its way to another thread.
  bool is_auth() const { return auth_; }
  int status_code;
  std::optional<std::string> code;

 protected:
  bool auth_ = false;
};

// HTTP 401: the server no longer accepts the device token.
class AuthError : public ApiError {
 public:
  AuthError(std::string message, int status_code, std::optional<std::string> code)
      : ApiError(std::move(message), status_code, std::move(code)) {
    auth_ = true;
  }
};

}  // namespace tavelune
