// A fast model of one player's moves on its own well, for the computer's look-ahead: the slide,
// the matches and locks, the freeing of the opponent's locked blocks and the bingo test, on the
// nine window rows alone. A test holds it against the real play tick over many positions.
#pragma once
#include <array>
#include <cstdint>

#include "view.h"

namespace vorlix::computer {

// The four direction keys of a player, by the way the block moves.
enum Key : int8_t { kKeyLeft = 0, kKeyRight = 1, kKeyUp = 2, kKeyDown = 3, kNoKey = -1 };
// The virtual-key code of a direction key of player p.
int16_t KeyCode(int p, Key k);

struct Well {
  // cells[r][c] in the window rows of the moment the model was taken (rows 0..8).
  std::array<std::array<int16_t, kColumns>, kRows> cells{};
  int8_t holeX = 0, holeY = 0;
  // Ring turns since the model was taken: a cell of model row r is now in window row r + turns.
  int8_t turns = 0;
};

struct MoveResult {
  bool made = false;     // the hole moved
  int8_t locked = 0;     // blocks locked by the move, the rested one included
  int8_t freed = 0;      // opponent's locked blocks freed around the matched cells
  bool bingo = false;    // a row of five own locked blocks (BINGO only)
};

// Ring turns that fall into one move: before its settling step and before its breaking step.
struct MoveTurns {
  int8_t beforeSettle = 0;
  int8_t beforeBreak = 0;
};

// One move of player p by key k, as the play tick makes it from the idle step to the end of the
// move; `w.turns` must already count the turns up to the idle step. On return the well holds the
// end of the move, `w.turns` the turns up to its breaking step.
MoveResult ApplyMove(Well& w, int p, int16_t mode, Key k, MoveTurns during = {});

// The window row the hole stands in now.
inline int HoleRow(const Well& w) { return w.holeY + w.turns; }

}  // namespace vorlix::computer
