// A script played back as a source of the input seam: read and checked whole, then posted.
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "input_seam.h"

namespace vorlix::input {

// What a script does, in the order and at the times the script runner would do it. Times are
// milliseconds from the game's start; `state` and `frame` lines only start the game.
struct Replay {
  int64_t seed = 1;                 // the clock reading of the start
  std::vector<float> startDraws;    // `random` lines before the game started
  std::string startDrawsText;
  std::vector<Event> events;        // Press, Release, Seed and Random, source left to PostReplay
  int64_t end = 0;                  // when the script's last wait ends
};

// Reads a whole script. False at the first bad line, with its number and what is wrong, or with
// line 0 when the text cannot be read.
bool ReadReplay(std::istream& in, Replay& replay, int64_t& badLine, std::string& error);

// A file a player gives to be replayed: read whole as ReadReplay does, and refused as well when it
// presses no key (it would show the menu and hand it over at once: most likely the wrong file, or
// one cut short). False with one sentence on what is wrong: "line N: ..." or why nothing would play.
bool ReadPlayersReplay(const std::string& text, Replay& replay, std::string& problem);

// Plays the replay as `source`, counted from the seam's origin: its events at their times, then
// its Leave when the script ends, which hands every key back to the keyboard.
void PostReplay(InputSeam& seam, const Replay& replay, SourceId source);

}  // namespace vorlix::input
