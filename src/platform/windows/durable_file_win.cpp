#include <windows.h>

#include <cstdio>
#include <optional>
#include <random>

#include "common/temp_file_name.hpp"
#include "os/durable_file.hpp"
#include "windows/owner_only.hpp"
#include "windows/wide_text.hpp"

namespace tavelune::os {
namespace {

// A link is written through to the file it names (an operator who keeps the
// real file elsewhere keeps it there); the move then replaces that file.
std::filesystem::path through_links(const std::filesystem::path& target) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(target, ec)) return target;
  auto real = std::filesystem::weakly_canonical(target, ec);
  return ec ? target : real;
}

bool process_alive(long pid) {
  Handle p(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (!p) return GetLastError() == ERROR_ACCESS_DENIED;   // exists, belongs to someone else
  return WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT;
}

void remove_stale_temps(const std::filesystem::path& dir, const std::filesystem::path& target) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const auto pid = temp_owner(narrow(it->path().filename().wstring()), target);
    // A live process (this one included) may be writing it right now.
    if (pid && !process_alive(*pid)) DeleteFileW(it->path().c_str());
  }
}

// A new temporary file beside the target: created exclusively (a name that
// exists, a link included, is never opened), with a name nobody can guess ahead.
Handle create_temp(const std::filesystem::path& dir, const std::filesystem::path& target, SECURITY_ATTRIBUTES* sa,
                   std::filesystem::path& tmp) {
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, "%lu-%08x%08x", GetCurrentProcessId(), rd(), rd());
    tmp = dir / widen(temp_prefix(target) + suffix);
    Handle h(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() != INVALID_HANDLE_VALUE) return h;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
  }
  return nullptr;
}

std::string write_atomically(const std::filesystem::path& target, std::string_view bytes, bool owner_only) {
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(L".");
  remove_stale_temps(dir, target);
  std::optional<OwnerOnly> security;
  if (owner_only) {
    security.emplace();
    if (!security->sa.lpSecurityDescriptor) return last_error("owner-only permissions");
  }
  std::filesystem::path tmp;
  Handle h = create_temp(dir, target, security ? &security->sa : nullptr, tmp);
  if (!h) return last_error(narrow(tmp.wstring()).c_str());
  if (!write_all(h.get(), bytes) || !FlushFileBuffers(h.get())) {
    std::string err = last_error(narrow(tmp.wstring()).c_str());
    h.reset();
    DeleteFileW(tmp.c_str());
    return err;
  }
  h.reset();
  // Write-through: the move is on the disk when the call returns.
  if (!MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    std::string err = last_error(narrow(target.wstring()).c_str());
    DeleteFileW(tmp.c_str());
    return err;
  }
  return {};
}

}  // namespace

std::string write_file_atomically(const std::filesystem::path& target, std::string_view bytes, bool owner_only) {
  return write_atomically(through_links(target), bytes, owner_only);
}

// MoveFileExW replaces a link standing at the target itself, so the picture
// never lands wherever the link points.
std::string write_private_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  return write_atomically(target, bytes, /*owner_only=*/true);
}

}  // namespace tavelune::os
