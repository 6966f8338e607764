// The computer at the keyboard: which wells it plays and at which level, as one source of the
// input seam per well, owning that player's keys while it plays a two-player game.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "computer.h"
#include "input_seam.h"
#include "key_codes.h"

namespace vorlix::computer {

// The menu's keys of the computer, read outside the game: C for the wells, L for the level.
constexpr int16_t kChooseSide = KeyCodeOf("C"), kChooseLevel = KeyCodeOf("L");

// The wells the computer plays, in the order the menu key C cycles them.
enum class Side : int8_t { None, Left, Right, Both };
Side NextSide(Side s);
int NextLevel(int level);  // 1, 2, .., 5, 1, ..
const char* SideName(Side s);
bool Plays(Side s, int well);

// "vorlix Ver.0.99 - computer: left, level 3" while a computer is chosen, else "vorlix Ver.0.99".
std::string Caption(Side s, int level);

class Seat {
 public:
  // The computers' generators are seeded from `seed`, the session's clock reading.
  Seat(input::InputSeam& seam, const Game& g, Side side, int level, uint64_t seed);

  // A new choice (the menu keys): a computer that stops playing gives its keys back at once.
  void Choose(Side side, int level);
  Side side() const { return side_; }
  int level() const { return level_; }

  // A key of the keyboard, before the seam sees it: on the menu, C and L change the choice and are
  // kept from the game (true); everything else goes on to the game (false). A held key's repeats
  // change nothing.
  bool MenuKey(int16_t key, bool down, bool repeat);

  // Runs the seam up to `until` one timer tick at a time; after each, the computers see the window
  // and post their keys, stamped with the tick's time.
  void AdvanceTo(int64_t until);
  // What a computer does after a tick: takes its player's keys when a two-player game is running,
  // plays, and gives the keys back to the keyboard when the game is over or left.
  void AfterTick();

 private:
  void Stand(int well);

  input::InputSeam& seam_;
  const Game& g_;
  Side side_;
  int level_;
  uint64_t seed_;
  std::array<input::SourceId, 2> sources_{};
  std::array<std::optional<Computer>, 2> players_;
  // For each well's four keys, the sources that owned it before its computer took it, as bits.
  std::array<std::array<uint64_t, 4>, 2> formerOwners_{};
};

}  // namespace vorlix::computer
