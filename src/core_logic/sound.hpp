#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_logic/sound_choices.hpp"

// The countdown and shutter sounds: synthesised once into cache/sounds/ as WAV
// files and played asynchronously.
namespace tavelune::sound {

inline constexpr int RATE = 22050;

// Plays a WAV file without waiting; a new sound replaces the one playing; a
// file that cannot be played gives silence. Implemented by the platform layer.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void play_async(const std::filesystem::path& wav) = 0;
};

// The player used by countdown/shutter/preview; without one nothing is played.
void set_player(std::shared_ptr<SoundPlayer> player);

// Sample synthesis, exposed for tests and the operator tool.
std::vector<double> tone(double freq, int ms, double volume = 0.6, std::vector<double> harmonics = {1.0},
                         double decay = 0.0);
std::vector<double> click(int ms = 45, double volume = 0.5);
// The samples of sound `name` (count, last, shutter) of set `kind`; empty for
// an unknown set or name.
std::vector<double> recipe(std::string_view kind, std::string_view name);
// 16-bit mono PCM WAV bytes at RATE.
std::string wav_bytes(const std::vector<double>& samples);

std::filesystem::path cache_dir();   // CACHE_DIR
// The WAV file of a sound, synthesised on first use and never rewritten;
// nothing for `off`, an unknown set or when it cannot be written.
std::optional<std::filesystem::path> sound_path(std::string_view kind, std::string_view name);

void countdown(std::string_view kind, int n);
void shutter(std::string_view kind);
void preview(std::string_view kind);

}  // namespace tavelune::sound
