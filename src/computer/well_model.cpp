// The move model: the idle step's target rule, the settling step's four neighbours, the breaking
// step's freeing and the bingo rows, in the window rows of the moment the model was taken.
#include "well_model.h"

namespace vorlix::computer {
namespace {

constexpr int16_t kKeys[2][4] = {{vk::A, vk::D, vk::W, vk::X}, {vk::Left, vk::Right, vk::Up, vk::Down}};
// How the hole moves for each key: the block moves the key's way, the hole the other way.
constexpr int8_t kHoleDx[4] = {1, -1, 0, 0};
constexpr int8_t kHoleDy[4] = {0, 0, 1, -1};

bool FullRow(const Well& w, int p, int r) {
  for (int c = 0; c < kColumns; ++c)
    if (!IsOwnLocked(p, w.cells[r][c])) return false;
  return true;
}

}  // namespace

int16_t KeyCode(int p, Key k) { return kKeys[p][k]; }

MoveResult ApplyMove(Well& w, int p, int16_t mode, Key k, MoveTurns during) {
  MoveResult out;
  const int x = w.holeX, y = w.holeY;
  const int nx = x + kHoleDx[k], ny = y + kHoleDy[k];
  // The hole stays in columns 0..4 and window rows 1..7, and never enters the opponent's locks.
  if (nx < 0 || nx >= kColumns || ny + w.turns < 1 || ny + w.turns > 7) return out;
  // Rows the model does not hold (more than one turn ahead) are out of its reach.
  if (ny < 0 || ny >= kRows) return out;
  const int16_t v = w.cells[ny][nx];
  if (IsOpponentLocked(p, v)) return out;
  out.made = true;
  w.cells[y][x] = v;
  w.cells[ny][nx] = HoleOf(p);
  w.holeX = static_cast<int8_t>(nx);
  w.holeY = static_cast<int8_t>(ny);

  // Settling: the block rests at (x, y), now in window row y + turns.
  w.turns = static_cast<int8_t>(w.turns + during.beforeSettle);
  const int wy = y + w.turns;
  const int16_t lockedCode = static_cast<int16_t>(v + 10);
  bool matchedAt[5] = {};
  const int cx[5] = {x - 1, x + 1, x, x, x}, cy[5] = {y, y, y - 1, y + 1, y};
  if (IsOwnFree(p, v)) {
    const bool inside[4] = {x > 0, x < 4, wy > 1 && y > 0, wy < 7 && y + 1 < kRows};
    for (int d = 0; d < 4; ++d) {
      if (!inside[d] || w.cells[cy[d]][cx[d]] != v) continue;
      matchedAt[d] = true;
      w.cells[cy[d]][cx[d]] = lockedCode;
      ++out.locked;
    }
    if (out.locked > 0) {
      matchedAt[4] = true;
      w.cells[y][x] = lockedCode;
      ++out.locked;
    }
  }
  if (mode == kModeBingo) {
    if (matchedAt[2] && FullRow(w, p, y - 1)) out.bingo = true;
    if (matchedAt[3] && FullRow(w, p, y + 1)) out.bingo = true;
    if (FullRow(w, p, y)) out.bingo = true;
  }
  if (out.locked == 0) return out;

  // Breaking, one tick later: the opponent's locks around every matched cell come free.
  w.turns = static_cast<int8_t>(w.turns + during.beforeBreak);
  for (int d = 0; d < 5; ++d) {
    if (!matchedAt[d]) continue;
    const int mx = cx[d], my = cy[d], mwy = my + w.turns;
    const auto free = [&](int fx, int fy) {
      int16_t& cell = w.cells[fy][fx];
      if (!IsOpponentLocked(p, cell)) return;
      cell = static_cast<int16_t>(cell - 10);
      ++out.freed;
    };
    if (mx > 0) free(mx - 1, my);
    if (mx < 4) free(mx + 1, my);
    if (mwy > 1 && my > 0) free(mx, my - 1);
    if (mwy < 7 && my + 1 < kRows) free(mx, my + 1);
  }
  return out;
}

}  // namespace vorlix::computer
