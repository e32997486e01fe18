#pragma once
#include <memory>

#include "core_logic/sound.hpp"

class QSoundEffect;

namespace tavelune::platform {

// Plays the kiosk's WAV files through Qt Multimedia. Must live on the GUI
// thread. Without any audio output it stays silent and says so once.
class QtSoundPlayer final : public sound::SoundPlayer {
 public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;
  void play_async(const std::filesystem::path& wav) override;

 private:
  std::unique_ptr<QSoundEffect> effect_;
  bool reported_silence_ = false;
};

}  // namespace tavelune::platform
