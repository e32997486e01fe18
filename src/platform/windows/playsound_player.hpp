#pragma once
#include <memory>

#include "core_logic/sound.hpp"

namespace tavelune::os {

// Plays through PlaySound: returns at once, a new sound cuts the one playing,
// and a file that cannot be played stays silent (never the system's default sound).
std::shared_ptr<sound::SoundPlayer> make_playsound_player();

}  // namespace tavelune::os
