// The game's fingerprint, in parts: the state record piece by piece, the key taps, the timers and
// what the screen shows (which panels and labels, with what text) — never the pixels of a picture,
// which two builds may draw differently while they play alike. Two games whose parts hash alike at
// the same virtual time play alike from there on.
//
//   const GameHash h = HashGame(g);
//   if (h.parts != theirs.parts) log << DifferingParts(h.parts, theirs.parts);   // "board, keys"
//
// Also the fingerprint of what is built into the program (pictures, glyphs, tables), which two
// games compare at the greeting.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "game.h"
#include "message.h"

namespace vorlix::net {

struct GameHash {
  std::array<uint64_t, kHashParts> parts{};
  // One number for all the parts.
  uint64_t total() const;
};

GameHash HashGame(const Game& g);
// The names of the parts, in order: "board", "scroll", ...
const std::array<const char*, kHashParts>& HashPartNames();
// The names of the parts that differ, joined by ", "; "" when none does.
std::string DifferingParts(const std::array<uint64_t, kHashParts>& a, const std::array<uint64_t, kHashParts>& b);

// A hash of every built-in picture and glyph sheet and of the option and stage tables.
uint64_t HashBuiltIns();

}  // namespace vorlix::net
