#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

#include "core_logic/sound.hpp"
#include "qt/qt_sound_player.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

TEST(QtSoundPlayer, PlaysWithoutBlockingOrStaysSilentWithOneLine) {
  test::TempAppDir dir;
  auto player = std::make_shared<platform::QtSoundPlayer>();
  sound::set_player(player);
  testing::internal::CaptureStdout();
  sound::countdown("beep", 3);
  sound::countdown("beep", 1);   // replaces the first one
  sound::shutter("chime");
  const std::string out = testing::internal::GetCapturedStdout();
  sound::set_player(nullptr);
  if (QMediaDevices::audioOutputs().isEmpty()) {
    EXPECT_EQ(out, "[sound] tidak ada perangkat audio, suara tidak diputar\n");
  } else {
    EXPECT_EQ(out, "");
  }
  // The files are there either way, ready for the next session.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "cache/sounds/beep_last.wav"));
}

}  // namespace
}  // namespace tavelune
