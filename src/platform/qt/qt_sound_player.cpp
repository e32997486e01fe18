#include "qt/qt_sound_player.hpp"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "core_logic/diag.hpp"

namespace tavelune::platform {

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play_async(const std::filesystem::path& wav) {
  if (QMediaDevices::audioOutputs().isEmpty()) {
    if (!reported_silence_) diag("sound", "tidak ada perangkat audio, suara tidak diputar");
    reported_silence_ = true;
    return;
  }
  if (!effect_) effect_ = std::make_unique<QSoundEffect>();
  // One effect for all sounds: starting a new one cuts the one playing.
  effect_->stop();
  effect_->setSource(QUrl::fromLocalFile(QString::fromStdString(wav.string())));
  effect_->play();
}

}  // namespace tavelune::platform
