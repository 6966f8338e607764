// What a player of a two-player game can see in the window: both wells, the holes, the mode.
#pragma once
#include <array>
#include <cstdint>

#include "game.h"

namespace vorlix::computer {

constexpr int kRows = 9;  // window rows 0..8 of a well
constexpr int kColumns = 5;

struct WellView {
  // cells[r][c]: the code shown at column c of window row r.
  std::array<std::array<int16_t, kColumns>, kRows> cells{};
  // The hole's cell as drawn: during a move the board already holds it at the cell it moves to.
  int8_t holeX = -1, holeY = -1;
  bool moving = false;  // a block is sliding or settling in this well
  bool operator==(const WellView&) const = default;
};

struct View {
  bool playing = false;  // a two-player game is running (the play screen, no result yet)
  int16_t mode = 0;      // kModeSolo, kModeWall or kModeBingo
  int16_t speed = 0;     // the speed option, 1 fastest .. 9 slowest
  int32_t scrollPos = 0; // how far the wells have scrolled into the current row, 0..40
  std::array<WellView, 2> wells{};
};

// The view of a game as its window shows it. Reads nothing the window does not show: neither the
// timers' counts, nor the slide offsets, nor the game's random generator.
View ViewOf(const Game& g);

}  // namespace vorlix::computer
