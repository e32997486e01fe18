#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core_logic/image_processor/filters.hpp"
#include "core_logic/record.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

struct ToolRun {
  int code;
  std::string out;
};

// Runs tavelune-tool with the given argument string (already shell-quoted).
ToolRun tool(const std::string& args) {
  const std::string cmd = std::string(TAVELUNE_TOOL) + " " + args + " 2>&1";
  ToolRun r{0, {}};
  FILE* p = ::popen(cmd.c_str(), "r");
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) r.out += buf.data();
  int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ImagingCli, EveryLayoutWithAndWithoutTemplate) {
  test::TempAppDir dir;
  const auto d = dir.path().string();
  cv::Mat photo(720, 1280, CV_8UC3, cv::Scalar(30, 140, 220));
  cv::imwrite(d + "/photo.jpg", photo);
  cv::Mat frame(1800, 1200, CV_8UC4, cv::Scalar(90, 20, 160, 255));
  frame(cv::Rect(80, 80, 1040, 700)).setTo(cv::Scalar(0, 0, 0, 0));
  frame(cv::Rect(80, 900, 1040, 700)).setTo(cv::Scalar(0, 0, 0, 0));
  cv::imwrite(d + "/frame.png", frame);

  for (const std::string layout : {"kolase", "flipbook", "newspaper", "receipt"}) {
    const std::string plain = d + "/" + layout + ".jpg", framed = d + "/" + layout + "_frame.png";
    ToolRun a = tool("compose --layout " + layout + " --photo " + d + "/photo.jpg --filter Vivid --caption Tes " + plain);
    ASSERT_EQ(a.code, 0) << a.out;
    ToolRun b = tool("compose --layout " + layout + " --photo " + d + "/photo.jpg --template " + d + "/frame.png " + framed);
    ASSERT_EQ(b.code, 0) << b.out;
    EXPECT_FALSE(cv::imread(plain).empty());
    EXPECT_EQ(cv::imread(framed).size(), cv::Size(1200, 1800));
  }
  EXPECT_EQ(cv::imread(d + "/receipt.jpg").size(), cv::Size(675, 2400));

  ToolRun slots = tool("slots " + d + "/frame.png");
  ASSERT_EQ(slots.code, 0) << slots.out;
  Record s = Record::parse(slots.out);
  EXPECT_EQ(s["canvas"], Record::parse("[1200,1800]"));
  EXPECT_EQ(s["shots"], 2);
  EXPECT_EQ(s["slots"][0].size(), 5u);
  Record marked = Record::parse(tool("slots " + d + "/frame.png --slots '[[0.1,0.1,0.3,0.2]]'").out);
  EXPECT_EQ(marked["slots"], Record::parse("[[0.1,0.1,0.3,0.2,0.0]]"));
  // A plain photo with unusable slots has no photo windows.
  Record none = Record::parse(tool("slots " + d + "/photo.jpg --slots 'nonsense'").out);
  EXPECT_EQ(none["canvas"], Record::parse("[1800,1012]"));
  EXPECT_TRUE(none["slots"].is_null()) << none.dump();
  EXPECT_TRUE(none["shots"].is_null()) << none.dump();

  Record layout = Record::parse(tool("layout receipt 1").out);
  EXPECT_EQ(layout["slots"].size(), 1u);

  EXPECT_EQ(tool("sheet " + d + "/kolase.jpg " + d + "/sheet.jpg").code, 0);
  EXPECT_EQ(cv::imread(d + "/sheet.jpg").size(), cv::Size(1200, 1800));
  EXPECT_EQ(tool("qr https://example.test/x " + d + "/qr.png --size 200").code, 0);
  EXPECT_EQ(cv::imread(d + "/qr.png").size(), cv::Size(200, 200));
}

// The filter command writes what the filter makes of the photo, pixel for pixel.
TEST(ImagingCli, FilterWritesTheFilteredPhoto) {
  test::TempAppDir dir;
  const auto d = dir.path().string();
  cv::Mat photo(90, 120, CV_8UC3);
  cv::RNG(5).fill(photo, cv::RNG::UNIFORM, 0, 256);
  ASSERT_TRUE(cv::imwrite(d + "/photo.png", photo));   // lossless, so both sides start from the same pixels
  cv::Mat rgb;
  cv::cvtColor(photo, rgb, cv::COLOR_BGR2RGB);
  const std::pair<std::string, std::pair<Record, double>> cases[] = {
      {"--name '{\"preset\":\"sepia\"}' --intensity 50", {Record{{"preset", "sepia"}}, 50}},
      {"--name Noir", {Record("Noir"), 100}},
      {"--name Dreamy --intensity 30", {Record("Dreamy"), 30}},
  };
  for (const auto& [args, filter] : cases) {
    ToolRun r = tool("filter " + args + " " + d + "/photo.png " + d + "/f.png");
    ASSERT_EQ(r.code, 0) << args << "\n" << r.out;
    cv::Mat written = cv::imread(d + "/f.png");
    ASSERT_FALSE(written.empty()) << args;
    cv::cvtColor(written, written, cv::COLOR_BGR2RGB);
    const cv::Mat want = imaging::apply_filter(rgb, filter.first, filter.second);
    ASSERT_EQ(written.size(), want.size()) << args;
    EXPECT_EQ(cv::norm(written, want, cv::NORM_INF), 0) << args;
    EXPECT_GT(cv::norm(written, rgb, cv::NORM_INF), 0) << args;   // the filter did something
  }
}

TEST(ImagingCli, BadArgumentsAndFilesFailClearly) {
  test::TempAppDir dir;
  const auto d = dir.path().string();
  dir.write("junk.png", "not an image");
  const std::pair<std::string, int> cases[] = {
      {"compose " + d + "/o.png", 2},                                           // no --layout
      {"compose --layout kolase " + d + "/o.gif", 2},                           // unknown output type
      {"compose --layout kolase --photo " + d + "/junk.png " + d + "/o.png", 1},
      {"compose --layout kolase --frame-color blue " + d + "/o.png", 1},
      {"compose --layout kolase --shots many " + d + "/o.png", 2},
      {"compose --layout kolase --template " + d + "/none.png " + d + "/o.png", 1},
      {"filter --name '{\"preset\":\"custom\",\"contrast\":\"x\"}' " + d + "/junk.png " + d + "/o.png", 1},
      {"filter --name Sepia " + d + "/missing.png " + d + "/o.png", 1},
      {"filter " + d + "/a.png " + d + "/o.png", 2},
      {"layout kolase two", 2},
      {"qr '' " + d + "/q.png", 2},
      {"slots " + d + "/missing.png", 1},
      {"sheet " + d + "/junk.png " + d + "/o.png", 1},
      {"compose --layout kolase --bogus 1 " + d + "/o.png", 2},
      {"filter --name nonexistent " + d + "/a.png " + d + "/o.png", 2},   // a typo is not "None"
      {"filter --name vivid " + d + "/a.png " + d + "/o.png", 2},
      {"compose --layout nosuch " + d + "/o.png", 2},
      {"layout nosuch 3", 2},
  };
  for (const auto& [args, code] : cases) {
    ToolRun r = tool(args);
    EXPECT_EQ(r.code, code) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("error: "), std::string::npos) << args;
  }
  // Beyond what a QR code holds (2331 bytes at level M) the tool says so.
  ToolRun qr = tool("qr \"$(head -c 3000 /dev/zero | tr '\\0' a)\" " + d + "/q.png");
  EXPECT_EQ(qr.code, 2);
  EXPECT_NE(qr.out.find("TEXT is too long for a QR code (3000 bytes, at most 2331)"), std::string::npos) << qr.out;
}

}  // namespace
}  // namespace tavelune
