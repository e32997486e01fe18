#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>

#include "core_logic/sound.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

int tool(const std::string& args) {
  const int status = std::system((std::string(TAVELUNE_TOOL) + " " + args + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DeviceCli, SoundFileIsWhatTheCacheHolds) {
  test::TempAppDir dir;
  for (const char* kind : {"beep", "chime", "tick"})
    for (const char* name : {"count", "last", "shutter"}) {
      const auto out = dir.path() / (std::string("cli_") + kind + name + ".wav");
      ASSERT_EQ(tool(std::string("sound ") + kind + " " + name + " " + out.string()), 0);
      auto cached = sound::sound_path(kind, name);
      ASSERT_TRUE(cached);
      EXPECT_EQ(dir.read(out.filename().string()), dir.read("cache/sounds/" + cached->filename().string())) << kind << name;
    }
  EXPECT_EQ(tool("sound off count " + (dir.path() / "x.wav").string()), 2);
  EXPECT_EQ(tool("sound beep boom " + (dir.path() / "x.wav").string()), 2);
}

TEST(DeviceCli, CaptureThroughTheSyntheticCamera) {
  test::TempAppDir dir;
  dir.write("config.json", R"({"camera_aspect": "1:1", "camera_width": 640, "camera_height": 480})");
  const auto out = (dir.path() / "shot.png").string();
  ::setenv("TAVELUNE_CAMERA", "synthetic", 1);
  EXPECT_EQ(tool("capture " + out), 0);
  EXPECT_EQ(cv::imread(out).size(), cv::Size(480, 480));
  EXPECT_EQ(tool("capture --index 3 " + out), 1);   // only index 0 exists
  ::setenv("TAVELUNE_CAMERA", "synthetic:stop-after=0", 1);
  EXPECT_EQ(tool("capture " + out), 1);
  ::unsetenv("TAVELUNE_CAMERA");
}

}  // namespace
}  // namespace tavelune
