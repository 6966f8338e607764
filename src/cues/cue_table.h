// The table of cues: every cue a player hears, its name and the sound that plays it.
//
//   for (const cues::CueInfo& c : cues::kCueTable) load(c.sound);   // data/sounds/<sound>.wav
//   cues::Info(Cue::Lock).name                                       // "lock"
//
// Rules: the table lists every Cue once, in the enum's order (Info indexes it); names and sound
// files are lower case with dashes, and the order is the order Between reports cues of one change.
#pragma once
#include <array>
#include <cstdint>

namespace vorlix::cues {

enum class Cue : uint8_t {
  MenuMove,     // the menu cursor moved to another line
  MenuValue,    // a menu value changed
  BonusChord,   // the bonus key chord switched the bonus sheet in
  GameStart,    // a game began (from the menu or the result screen)
  Slide,        // a player's block began to slide
  Vanish,       // single-player: a match vanished
  Lock,         // two-player: a match locked
  Free,         // two-player: the opponent's locked blocks next to a match were freed
  WallBreak,    // single-player: walls next to a match broke
  RingWarning,  // the ring turned and left the hole on the last row
  PushOut,      // a hole was pushed out
  BingoRow,     // a full row of locked blocks
  StageClear,   // single-player: the goal block settled
  Win,          // two-player result: a winner
  Draw,         // two-player result: a draw
  Loss,         // single-player result: game over or given up
};
constexpr int kCueCount = 16;

struct CueInfo {
  Cue cue;
  const char* name;   // as the script runner prints it
  const char* sound;  // data/sounds/<sound>.wav
  const char* what;   // what the sound is made of, for the reader of the table
};

extern const std::array<CueInfo, kCueCount> kCueTable;

inline const CueInfo& Info(Cue c) { return kCueTable[static_cast<int>(c)]; }

}  // namespace vorlix::cues
