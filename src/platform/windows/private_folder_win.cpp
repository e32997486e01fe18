/*
 * Creates and checks folders closed to other users, and writes new files into them. A folder
 * passes when it is a real directory, is owned by the current user and has no allow entry for a
 * stranger; these tests run on one open handle, so they all concern the same object.
 * private_temp_folder prefers a name fixed per user and falls back to random ones, remembering its
 * choice under a mutex. write_new_private_file repeats the folder check before it creates
 * anything.
 */
#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>

#include <cstdio>
#include <mutex>

#include "os/private_folder.hpp"
#include "windows/owner_only.hpp"
#include "windows/wide_text.hpp"

namespace tavelune::os {
namespace {

constexpr const wchar_t* TEMP_PREFIX = L"tavelune-";

// Opens what stands at `dir` itself: a link is opened as the link, never
// followed, so what is checked is what stands there.
Handle open_entry(const std::filesystem::path& dir, DWORD access) {
  // FILE_FLAG_BACKUP_SEMANTICS is required to open a directory at all.
  Handle h(CreateFileW(dir.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // Failure becomes null, so callers can simply test the handle.
  return h.get() == INVALID_HANDLE_VALUE ? nullptr : std::move(h);
}

// A junction carries the directory attribute as well, so the reparse attribute has to be ruled out
// separately.
bool real_folder(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool owned_by_us(HANDLE h) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
      ERROR_SUCCESS)
    return false;
  // `owner` points into `sd`, so the comparison must come before LocalFree.
  const bool ours = is_current_user(owner);
  LocalFree(sd);
  return ours;
}

// Closed when every entry that lets someone in names us or the system itself.
bool closed_to_others(HANDLE h) {
  // The loop stops at the first entry that fails. A DACL that is present but empty lets nobody in
  // and counts as closed.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd) !=
      ERROR_SUCCESS)
    return false;
  bool closed = dacl != nullptr;  // no DACL at all lets everyone in
  for (DWORD i = 0; closed && i < dacl->AceCount; ++i) {
    ACE_HEADER* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) closed = false;
    else if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    else {
      PSID who = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
      wchar_t* text = nullptr;
      bool system = false;
      if (ConvertSidToStringSidW(who, &text)) {
        // S-1-5-18 is the well-known SID of the LocalSystem account.
        system = std::wstring_view(text) == L"S-1-5-18";
        LocalFree(text);
      }
      closed = system || is_current_user(who);
    }
  }
  LocalFree(sd);
  return closed;
}

bool is_private(HANDLE h) { return real_folder(h) && owned_by_us(h) && closed_to_others(h); }

std::filesystem::path temp_root() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  // When the buffer is too small the return value is the size needed and the buffer holds no path,
  // hence the upper bound.
  std::filesystem::path root = n > 0 && n <= MAX_PATH + 1 ? std::filesystem::path(buf) : std::filesystem::path(L"C:\\Windows\\Temp\\");
  // GetTempPathW ends in a separator; the folders inside compare by their parent.
  return root.has_filename() ? root : root.parent_path();
}

// Eight random bytes become 16 hex digits plus the terminator. Each step writes two digits and a
// null that the next step overwrites: 0a, ff gives "0aff".
bool random_hex(wchar_t (&out)[17]) {
  unsigned char bytes[8];
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
  for (int i = 0; i < 8; ++i) std::swprintf(out + 2 * i, 3, L"%02x", bytes[i]);
  return true;
}

}  // namespace

// Returns an empty string on success, otherwise the reason. The permissions passed to
// CreateDirectoryW only apply to a folder it creates, so one that already exists is checked and,
// if needed, closed below.
std::string ensure_private_folder(const std::filesystem::path& dir) {
  OwnerOnly owner_only;
  if (!owner_only.sa.lpSecurityDescriptor) return last_error("owner-only permissions");
  if (!CreateDirectoryW(dir.c_str(), &owner_only.sa) && GetLastError() != ERROR_ALREADY_EXISTS)
    return last_error(narrow(dir.wstring()).c_str());
  Handle h = open_entry(dir, READ_CONTROL | WRITE_DAC);
  if (!h) return last_error(narrow(dir.wstring()).c_str());
  // Type and owner are settled before the permissions are touched, so a link or another user's
  // folder is refused and left unchanged.
  if (!real_folder(h.get())) return narrow(dir.wstring()) + ": bukan folder (atau sebuah tautan)";
  if (!owned_by_us(h.get())) return narrow(dir.wstring()) + ": milik pengguna lain";
  if (closed_to_others(h.get())) return {};
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // `dacl` points into owner_only.sd, which must stay alive until SetSecurityInfo returns.
  GetSecurityDescriptorDacl(owner_only.sd, &present, &dacl, &defaulted);
  const DWORD rc = SetSecurityInfo(h.get(), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                   dacl, nullptr);
  // SetSecurityInfo returns its error code directly, so the text comes from `rc`, not from
  // GetLastError.
  if (rc != ERROR_SUCCESS) return narrow(dir.wstring()) + ": " + error_text(rc);
  return {};
}

bool is_private_folder(const std::filesystem::path& dir) {
  Handle h = open_entry(dir, READ_CONTROL);
  return h && is_private(h.get());
}

std::optional<std::filesystem::path> private_temp_folder() {
  static std::mutex lock;
  static std::optional<std::filesystem::path> made;
  std::lock_guard<std::mutex> hold(lock);
  const std::filesystem::path root = temp_root();
  // The remembered folder is checked again on each call: it may have been deleted or opened up, or
  // the temp root may have changed.
  if (made && made->parent_path() == root && is_private_folder(*made)) return made;
  // The same folder across runs, unless someone else holds the name.
  const std::wstring user = current_user_sid();
  if (!user.empty()) {
    const auto fixed = root / (TEMP_PREFIX + user);
    // If the fixed name cannot be used, the code goes on to random names instead of giving up.
    if (ensure_private_folder(fixed).empty()) return made = fixed;
  }
  OwnerOnly owner_only;
  if (!owner_only.sa.lpSecurityDescriptor) return std::nullopt;
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t middle[17];
    if (!random_hex(middle)) return std::nullopt;
    const auto fresh = root / (TEMP_PREFIX + std::wstring(middle));
    // Created here and now, so nobody else's folder is taken over.
    if (CreateDirectoryW(fresh.c_str(), &owner_only.sa)) {
      // A volume that stores no permissions can accept the call and drop them, so the result is
      // checked.
      if (!is_private_folder(fresh)) return std::nullopt;
      return made = fresh;
    }
    // Only a name that is already taken is worth another try.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

// Accepts a direct child of the temp root whose name starts with the prefix, then checks the
// folder itself; rfind from position 0 is a starts-with test.
bool is_private_temp_folder(const std::filesystem::path& dir) {
  if (dir.parent_path() != temp_root() || dir.filename().wstring().rfind(TEMP_PREFIX, 0) != 0) return false;
  return is_private_folder(dir);
}

// Returns the path of the finished file; on failure it returns nothing and `error` holds the
// reason.
std::optional<std::filesystem::path> write_new_private_file(const std::filesystem::path& dir, std::string_view prefix,
                                                            std::string_view suffix, std::string_view bytes,
                                                            std::string& error) {
  if (!is_private_folder(dir)) {
    error = narrow(dir.wstring()) + ": bukan folder pribadi";
    return std::nullopt;
  }
  OwnerOnly owner_only;
  if (!owner_only.sa.lpSecurityDescriptor) {
    error = last_error("owner-only permissions");
    return std::nullopt;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t middle[17];
    if (!random_hex(middle)) {
      error = "BCryptGenRandom: no random name";
      return std::nullopt;
    }
    const auto path = dir / (widen(prefix) + middle + widen(suffix));
    // CREATE_NEW fails on any name that stands there, a link included.
    Handle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, &owner_only.sa, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      error = last_error(narrow(path.wstring()).c_str());
      return std::nullopt;
    }
    if (!write_all(h.get(), bytes)) {
      // The message is taken first, because closing and deleting may replace the last error. The
      // handle must be closed before the delete, since it shares access with nobody.
      error = last_error(narrow(path.wstring()).c_str());
      h.reset();
      DeleteFileW(path.c_str());
      return std::nullopt;
    }
    return path;
  }
  // Reached only when all 16 random names were already taken.
  error = narrow(dir.wstring()) + ": tidak ada nama berkas baru yang bebas";
  return std::nullopt;
}

}  // namespace tavelune::os
