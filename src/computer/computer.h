// The computer player of WALL and BINGO: it presses and releases one player's direction keys on
// the play ticks, choosing from the view of the window alone, with a generator of its own.
#pragma once
#include <cstdint>
#include <vector>

#include "view.h"
#include "well_model.h"

namespace vorlix::computer {

constexpr int kRandomLevel = 0;  // presses random direction keys: the baseline of the match runner
constexpr int kLowestLevel = 1, kHighestLevel = 5;

// What sets the levels apart.
struct Traits {
  int reaction = 0;    // play ticks it waits, on average, once its hole has stopped
  int depth = 1;       // moves it looks ahead
  int mistakes = 0;    // per cent of its moves chosen at random
};
Traits TraitsOf(int level);

// The computer's own generator (splitmix64): it never draws from the game's.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // Uniform in 0 .. n - 1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_;
};

struct KeyEvent {
  int16_t key = 0;  // a virtual-key code
  bool down = false;
  bool operator==(const KeyEvent&) const = default;
};

// The best key for player p in view v, looking `depth` moves ahead; kNoKey when the hole cannot
// move. Ties are broken with rng.
Key ChooseKey(const View& v, int p, int depth, int reaction, Rng& rng);

class Computer {
 public:
  Computer(int player, int level, uint64_t seed);

  // Called after every play tick with what the window shows; returns the key presses and releases
  // that the next tick should see. Only this player's direction keys, never a give-up key.
  std::vector<KeyEvent> OnTick(const View& v);
  // Lets go of whatever it holds: the events that release it.
  std::vector<KeyEvent> Stop();

  int player() const { return player_; }
  int level() const { return level_; }
  // The four direction keys this computer may press.
  std::vector<int16_t> Keys() const;

 private:
  std::vector<KeyEvent> OnTickRandom(const View& v);
  void Press(std::vector<KeyEvent>& out, int16_t key);
  void Release(std::vector<KeyEvent>& out);

  int player_;
  int level_;
  Traits traits_;
  Rng rng_;
  int16_t held_ = -1;   // the key it holds, or -1
  int wait_ = -1;       // ticks still to wait before the next move; -1 until it is drawn
  int holdFor_ = 0;     // random level: ticks the held key stays down
};

}  // namespace vorlix::computer
