/*
 * Checks that parse_screenshot_args accepts well-formed screenshot options and throws
 * std::invalid_argument for an unusable session or inspector value.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/screenshot_mode.hpp"

namespace tavelune {
namespace {

std::vector<std::string> with_session(const std::string& json) {
  return {"--screenshot", "PaymentPage", "--out", "x.png", "--session", json};
}

TEST(ScreenshotArgs, SessionMustBeAJsonObject) {
  // Covers cut-off JSON, valid JSON that is not an object, empty text and 200 unclosed brackets;
  // all must end in the same exception type.
  for (const std::string& bad : std::vector<std::string>{"{\"code\":", "[1,2]", "\"text\"", "", std::string(200, '[')}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parse_screenshot_args(with_session(bad)), std::invalid_argument);
  }
  const auto ok = parse_screenshot_args(with_session(R"({"code":"S-1","paid":true})"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->page, "PaymentPage");
}

TEST(ScreenshotArgs, InspectorTabIsOneOfThree) {
  std::vector<std::string> args{"--screenshot", "PrintPage", "--out", "x.png", "--inspector", "printer"};
  const auto ok = parse_screenshot_args(args);
  ASSERT_TRUE(ok && ok->inspector);
  EXPECT_EQ(*ok->inspector, "printer");
  // Differs from the accepted value in case alone, so the match is case-sensitive.
  args.back() = "Printer";
  EXPECT_THROW(parse_screenshot_args(args), std::invalid_argument);
}

}  // namespace
}  // namespace tavelune
