/*
 * Gives a test its own folder and points TAVELUNE_APP_DIR at it, then restores the variable and
 * deletes the folder. The variable belongs to the whole process, so nested instances must end in
 * reverse order.
 */
#include "support/temp_app_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace tavelune::test {

TempAppDir::TempAppDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("tavelune-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  if (const char* old = std::getenv("TAVELUNE_APP_DIR")) {
    had_env_ = true;
    previous_env_ = old;
  }
  ::setenv("TAVELUNE_APP_DIR", path_.c_str(), 1);
}

TempAppDir::~TempAppDir() {
  // A variable that was set but empty is restored as empty, not removed.
  if (had_env_)
    ::setenv("TAVELUNE_APP_DIR", previous_env_.c_str(), 1);
  else
    ::unsetenv("TAVELUNE_APP_DIR");
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempAppDir::write(const std::string& name, const std::string& bytes) const {
  std::error_code ec;
  std::filesystem::create_directories(file(name).parent_path(), ec);
  std::ofstream out(file(name), std::ios::binary);
  out << bytes;
}

std::string TempAppDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tavelune::test
