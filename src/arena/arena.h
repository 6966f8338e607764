// Matches between computer players, played on the virtual clock through the real game: menu, game,
// result and the next game by Space, as a person at the keyboard would start them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlix::arena {

struct Options {
  int16_t mode = 1;          // kModeWall or kModeBingo
  std::array<int, 2> levels{3, 3};  // side A, side B: 0 random keys, 1..5 the computer's levels
  int games = 10;
  int64_t seed = 1;
  int speed = 2;             // the menu's speed option, 1..9
  int64_t tickLimit = 36000; // a game still running after this many play ticks (30 min) is dropped
};

struct GameResult {
  int32_t endCode = 0;  // the game's end code, or 0 when it hit the tick limit
  int winner = -1;      // side 0 (A) or 1 (B), or -1 for a draw or a dropped game
  bool swapped = false; // side A played the right well
  int64_t ticks = 0;
};

struct Summary {
  std::vector<GameResult> games;
  std::array<int, 2> wins{};
  int draws = 0;
  int unfinished = 0;
  std::array<int, 10> endCodes{};
};

// Side A plays the left well in the first half of the games and the right well in the rest.
Summary RunMatches(const Options& o);
std::string Report(const Options& o, const Summary& s);

}  // namespace vorlix::arena
