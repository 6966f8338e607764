// The sound of each cue: the bytes of its WAV file (data/sounds), built into the program.
//
//   std::span<const uint8_t> wav = cues::SoundBytes(Cue::Lock);   // a whole RIFF/WAVE file
//
// Rules: every cue has a sound; the bytes live as long as the program.
#pragma once
#include <cstdint>
#include <span>

#include "cue_table.h"

namespace vorlix::cues {

std::span<const uint8_t> SoundBytes(Cue cue);

}  // namespace vorlix::cues
