#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

// What lets the kiosk's own user alone into a file or folder: a protected DACL
// that names that user and nobody else, and the test of who owns something.
namespace tavelune::os {

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The current user's SID as text ("S-1-5-21-…"), empty when the token says nothing.
std::wstring current_user_sid();

// True for the current user, and for the owner the token gives new objects
// (an elevated administrator's files belong to the Administrators group).
bool is_current_user(PSID sid);

// A security descriptor that lets the current user alone in, and nobody
// inherit anything from above.
struct OwnerOnly {
  PSECURITY_DESCRIPTOR sd = nullptr;
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  OwnerOnly();
  ~OwnerOnly();
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
};

// Writes all of `bytes` to `h`; false on the first failing write.
bool write_all(HANDLE h, std::string_view bytes);

}  // namespace tavelune::os
