/*
 * Works out who the current user is from the process token and turns that into permissions and
 * ownership tests. The SID text from the token is put into the security descriptor that OwnerOnly
 * holds, while is_current_user compares SIDs directly.
 */
#include "windows/owner_only.hpp"

#include <sddl.h>

#include <algorithm>

namespace tavelune::os {
namespace {

// One TOKEN_USER or TOKEN_OWNER of this process, in a buffer that holds it.
std::unique_ptr<BYTE[]> token_info(TOKEN_INFORMATION_CLASS what) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  Handle hold(token);
  DWORD size = 0;
  // The first call has no buffer and fails on purpose; it only reports the size needed.
  GetTokenInformation(token, what, nullptr, 0, &size);
  if (size == 0) return nullptr;
  std::unique_ptr<BYTE[]> info(new BYTE[size]);
  if (!GetTokenInformation(token, what, info.get(), size, &size)) return nullptr;
  // The SID pointers inside point into this same buffer, so callers keep it alive while they use
  // them.
  return info;
}

}  // namespace

std::wstring current_user_sid() {
  const auto user = token_info(TokenUser);
  wchar_t* text = nullptr;
  if (!user || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, &text)) return {};
  std::wstring out = text;
  LocalFree(text);
  return out;
}

bool is_current_user(PSID sid) {
  if (!sid || !IsValidSid(sid)) return false;
  const auto user = token_info(TokenUser);
  if (user && EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid)) return true;
  const auto owner = token_info(TokenOwner);
  return owner && EqualSid(sid, reinterpret_cast<TOKEN_OWNER*>(owner.get())->Owner);
}

// On failure lpSecurityDescriptor stays null. Callers must test it, since Windows would then apply
// default permissions.
OwnerOnly::OwnerOnly() {
  const std::wstring sid = current_user_sid();
  if (sid.empty()) return;
  // D:P is a DACL protected from inheritance; A and FA allow full file access.
  const std::wstring sddl = L"D:P(A;;FA;;;" + sid + L")";
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
    sa.lpSecurityDescriptor = sd;
}

OwnerOnly::~OwnerOnly() {
  if (sd) LocalFree(sd);
}

bool write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 24));
    DWORD written = 0;
    // Zero bytes written counts as failure, otherwise the loop could run forever.
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace tavelune::os
