// A saved copy of a whole game (record, window with its panels, labels and timers, random
// generator, seeding clock, start-up permutation, key taps): everything but its text renderer.
//
//   GameCopy saved(g);      // storage shaped like g's
//   saved.Save(g);          // copies into that storage; no allocation once shapes match
//   ...                     // play on
//   saved.Restore(g);       // g is again exactly as it was, down to the pixels
//
// Rules: a copy is made for one game and restored into that game (it shares its text renderer).
// Every field of Game but `text` is listed here; a field added to Game must be added here too.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "game.h"

namespace vorlix::net {

class GameCopy {
 public:
  explicit GameCopy(Game& like) : win_(*like.text) {}
  void Save(const Game& g);
  void Restore(Game& g) const;
  // Bytes of pixels and text masks the copy holds.
  size_t bytes() const;

 private:
  Window win_;
  GameState s_;
  Random rng_;
  int64_t clockBase_ = 0;
  std::array<int16_t, 17> tileOrder_{};
  std::array<uint8_t, 256> keyUnread_{};
  std::array<uint8_t, 256> keyLetGo_{};
};

}  // namespace vorlix::net
