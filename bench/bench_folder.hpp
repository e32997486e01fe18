#pragma once
#include <filesystem>
#include <stdexcept>

#include "os/private_folder.hpp"

namespace tavelune::bench {

// Sample files of the benches go to the kiosk's private temporary folder: a
// fixed name in the shared one could be a link someone else planted.
inline const std::filesystem::path& bench_folder() {
  static const std::filesystem::path dir = [] {
    const auto base = os::private_temp_folder();
    if (!base) throw std::runtime_error("no private temporary folder for the bench files");
    const auto d = *base / "bench";
    if (const std::string err = os::ensure_private_folder(d); !err.empty()) throw std::runtime_error(err);
    return d;
  }();
  return dir;
}

}  // namespace tavelune::bench
