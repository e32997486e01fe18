/*
 * Checks the generated countdown and shutter sounds from sample recipe to WAV file to playback.
 * sound_path writes a missing file into the cache folder, and the play functions hand such files
 * to a shared player, replaced here by one that only notes names. The tests use a temporary
 * application folder because the files are really written.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core_logic/sound.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune::sound {
namespace {

struct RecordingPlayer : SoundPlayer {
  std::vector<std::string> played;
  void play_async(const std::filesystem::path& wav) override { played.push_back(wav.filename().string()); }
};

// memcpy allows any offset, where a cast pointer could read from an unaligned address.
uint32_t le32(const std::string& s, std::size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
uint16_t le16(const std::string& s, std::size_t at) {
  uint16_t v;
  std::memcpy(&v, s.data() + at, 2);
  return v;
}

// An unknown style or sound gives no samples, just like "off".
TEST(Sound, SampleCountsOfTheRecipes) {
  EXPECT_EQ(recipe("beep", "count").size(), 2425u);
  EXPECT_EQ(recipe("beep", "shutter").size(), 2866u);
  EXPECT_EQ(recipe("chime", "count").size(), 5733u);
  EXPECT_EQ(recipe("tick", "shutter").size(), 1323u + 1323u);
  EXPECT_TRUE(recipe("off", "count").empty());
  EXPECT_TRUE(recipe("beep", "nope").empty());
  // Every click of the same length and volume is the same noise.
  EXPECT_EQ(click(35, 0.45), click(35, 0.45));
}

TEST(Sound, WavFilesAreWrittenOnceAndCorrectly) {
  test::TempAppDir dir;
  auto path = sound_path("chime", "count");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "chime_count.wav");
  const std::string wav = dir.read("cache/sounds/chime_count.wav");
  // A 44-byte header and two bytes per sample: 44 + 11466 = 11510. The RIFF size field leaves out
  // its own first 8 bytes.
  ASSERT_EQ(wav.size(), 44u + 5733u * 2);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le16(wav, 20), 1);       // PCM
  EXPECT_EQ(le16(wav, 22), 1);       // mono
  EXPECT_EQ(le32(wav, 24), 22050u);
  EXPECT_EQ(le16(wav, 34), 16);
  EXPECT_EQ(le32(wav, 40), 5733u * 2);
  // Loud input is clamped: no sample beyond +-32000.
  const std::string loud = wav_bytes({2.0, -3.0, 0.5, -0.99999});
  EXPECT_EQ(static_cast<int16_t>(le16(loud, 44)), 32000);
  EXPECT_EQ(static_cast<int16_t>(le16(loud, 46)), -32000);
  EXPECT_EQ(static_cast<int16_t>(le16(loud, 48)), 16000);
  EXPECT_EQ(static_cast<int16_t>(le16(loud, 50)), -31999);   // truncated toward zero
  for (std::size_t i = 44; i < wav.size(); i += 2) ASSERT_LE(std::abs(static_cast<int16_t>(le16(wav, i))), 32000);

  // A file that is already there is used as it is, so an operator can replace a sound.
  dir.write("cache/sounds/beep_count.wav", "operator's own file");
  ASSERT_TRUE(sound_path("beep", "count"));
  EXPECT_EQ(dir.read("cache/sounds/beep_count.wav"), "operator's own file");
}

// Steps 3 and 2 play the count sound, 1 and 0 the last one, and a preview plays the count sound of
// its style. "off" and the unknown "loud" play nothing.
TEST(Sound, WhatPlaysWhen) {
  test::TempAppDir dir;
  auto player = std::make_shared<RecordingPlayer>();
  set_player(player);
  countdown("beep", 3);
  countdown("beep", 2);
  countdown("beep", 1);
  countdown("beep", 0);
  shutter("tick");
  preview("chime");
  countdown("off", 3);
  countdown("loud", 1);
  // Takes the recorder out of the shared setting before the checks; the local pointer keeps its
  // list readable.
  set_player(nullptr);
  EXPECT_EQ(player->played, (std::vector<std::string>{"beep_count.wav", "beep_count.wav", "beep_last.wav",
                                                      "beep_last.wav", "tick_shutter.wav", "chime_count.wav"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache" / "sounds" / "off_count.wav"));
  EXPECT_FALSE(sound_path("off", "count"));
  EXPECT_EQ(label_for("chime"), "Lonceng lembut");
  EXPECT_EQ(label_for("loud"), "loud");
}

}  // namespace
}  // namespace tavelune::sound
