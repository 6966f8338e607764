// The settling and breaking steps: matches with the four direct neighbours, locking, freeing the
// opponent's locked blocks, the bingo test and the goal.
#include "engine.h"

namespace vorlix {

int16_t Lock(const Game& g, int16_t v) {
  return g.s.optValue[1] == kModeSolo ? kEmpty : static_cast<int16_t>(v + 10);
}

int16_t Unlock(const Game& g, int16_t w) {
  return g.s.optValue[1] == kModeSolo ? kEmpty : static_cast<int16_t>(w - 10);
}

void CheckBingo(Game& g, int16_t p, int16_t k) {
  GameState& s = g.s;
  if (s.optValue[1] != kModeBingo) return;
  for (int32_t c = 0; c <= 4; ++c)
    if (!IsOwnLocked(p, s.board[s.rowMap[k]][c])) return;
  s.posY[5 + p] = static_cast<int16_t>(k - s.ringTop - 8 * p);
  const int32_t mine = 4 + p, theirs = 5 - p;
  if (s.gameState == 0) s.gameState = mine;
  else if (s.gameState == theirs) s.gameState = 9;
}

void SettlingStep(Game& g, int32_t p) {
  GameState& s = g.s;
  s.phase[p] = 0;
  const int16_t x = s.posX[p], y = s.posY[p];
  const int16_t dx = s.posX[2 + p], dy = s.posY[2 + p];
  const auto k = static_cast<int16_t>(8 * p + s.ringTop + y);
  const int16_t v = Cell(s, p, x, y);
  const auto pl = static_cast<int16_t>(p);
  bool matched = false;
  if (IsOwnFree(p, v)) {
    int16_t* found = &s.matchDir[8 * p];
    found[0] = found[1] = found[2] = found[3] = 0;
    // Every neighbour is compared with v, which does not change before all four are tested.
    const auto test = [&](int32_t d, int16_t cx, int16_t cy) {
      if (Cell(s, p, cx, cy) != v) return false;
      found[d] = 1;
      Cell(s, p, cx, cy) = Lock(g, v);
      DrawCell(g, cx, cy);
      matched = true;
      return true;
    };
    if (x > 0) test(0, static_cast<int16_t>(x - 1), y);
    if (x < 4) test(1, static_cast<int16_t>(x + 1), y);
    if (y > 1 && test(2, x, static_cast<int16_t>(y - 1))) CheckBingo(g, pl, static_cast<int16_t>(k - 1));
    if (y < 7 && test(3, x, static_cast<int16_t>(y + 1))) CheckBingo(g, pl, static_cast<int16_t>(k + 1));
  }
  if (matched) {
    s.matchDir[8 * p + 4] = 1;
    s.phase[p] = 3;  // the breaking step moves the hole's position
    Cell(s, p, x, y) = Lock(g, v);
    DrawCell(g, x, y);
    g.win.Present();
    CheckBingo(g, pl, k);
  } else {
    // Moving one of the player's own locked blocks into a row can fill it, so the row is tested
    // even without a match.
    CheckBingo(g, pl, k);
    s.posX[p] = static_cast<int16_t>(x + dx);
    s.posY[p] = static_cast<int16_t>(y + dy);
  }
  if (v == kGoal) s.gameState = 5;
}

void BreakingStep(Game& g, int32_t p) {
  GameState& s = g.s;
  const int16_t x = s.posX[p], y = s.posY[p];
  const int16_t dx = s.posX[2 + p], dy = s.posY[2 + p];
  const int16_t cellsX[5] = {static_cast<int16_t>(x - 1), static_cast<int16_t>(x + 1), x, x, x};
  const int16_t cellsY[5] = {y, y, static_cast<int16_t>(y - 1), static_cast<int16_t>(y + 1), y};
  const auto freeIfLocked = [&](int16_t c, int16_t r) {
    const int16_t w = Cell(s, p, c, r);
    if (!IsOpponentLocked(p, w)) return;
    Cell(s, p, c, r) = Unlock(g, w);
    DrawCell(g, c, r);
  };
  for (int32_t d = 0; d <= 4; ++d) {
    if (s.matchDir[8 * p + d] != 1) continue;
    const int16_t cx = cellsX[d], cy = cellsY[d];
    if (cx > 0) freeIfLocked(static_cast<int16_t>(cx - 1), cy);
    if (cx < 4) freeIfLocked(static_cast<int16_t>(cx + 1), cy);
    if (cy > 1) freeIfLocked(cx, static_cast<int16_t>(cy - 1));
    if (cy < 7) freeIfLocked(cx, static_cast<int16_t>(cy + 1));
  }
  g.win.Present();
  s.posX[p] = static_cast<int16_t>(x + dx);
  s.posY[p] = static_cast<int16_t>(y + dy);
  s.phase[p] = 0;
}

}  // namespace vorlix
