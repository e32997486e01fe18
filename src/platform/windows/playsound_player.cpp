/*
 * Plays WAV files through PlaySoundW behind the SoundPlayer interface; the player keeps no state
 * of its own, and a sound that cannot be started is logged, not reported to the caller.
 */
#include <windows.h>
#include <mmsystem.h>

#include "core_logic/diag.hpp"
#include "windows/playsound_player.hpp"
#include "windows/wide_text.hpp"

namespace tavelune::os {
namespace {

class PlaySoundPlayer final : public sound::SoundPlayer {
 public:
  void play_async(const std::filesystem::path& wav) override {
    if (!PlaySoundW(wav.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT))
      diag("sound", "gagal memutar: " + narrow(wav.wstring()));
  }
};

}  // namespace

std::shared_ptr<sound::SoundPlayer> make_playsound_player() { return std::make_shared<PlaySoundPlayer>(); }

}  // namespace tavelune::os
