#pragma once
#include <filesystem>
#include <string>

namespace tavelune::test {

// A fresh application folder for one test, removed afterwards. While it lives,
// the kiosk code sees it as its application folder.
class TempAppDir {
 public:
  TempAppDir();
  ~TempAppDir();
  TempAppDir(const TempAppDir&) = delete;
  TempAppDir& operator=(const TempAppDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::string previous_env_;
  bool had_env_ = false;
};

}  // namespace tavelune::test
