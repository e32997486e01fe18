#pragma once
#include <string>

namespace tavelune::test {

// While it lives, the process runs under a locale that writes and reads
// numbers with a decimal comma (as Qt sets it from the environment on an
// Indonesian kiosk). The locale is generated with localedef into a folder of
// the build when the machine has none installed. ok() is false, with why(),
// when no such locale could be had.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale();
  ~DecimalCommaLocale();
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }

 private:
  std::string previous_;
  bool ok_ = false;
  std::string why_;
};

}  // namespace tavelune::test
