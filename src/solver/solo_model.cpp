// The single-player play tick without drawing: player 1's idle, sliding, settling and breaking
// steps, the scroll counter with its ring turns, and the pushed-out test.
#include "solo_model.h"

#include "cell_codes.h"

namespace vorlix::solver {
namespace {

// Map digits become cell codes: '0' empty, '8' goal, '9' wall, and any other digit d the block
// code 20 + d, so '3' gives 23.
int8_t StageCode(char digit) {
  switch (digit) {
    case '0': return kEmpty;
    case '8': return kGoal;
    case '9': return kWall;
    default: return static_cast<int8_t>(20 + (digit - '0'));
  }
}

// Both keys held or neither gives 0; only one of them gives +1 or -1.
int16_t Axis(uint8_t keys, uint8_t positive, uint8_t negative) {
  const bool plus = (keys & positive) != 0, minus = (keys & negative) != 0;
  return static_cast<int16_t>(plus == minus ? 0 : (plus ? 1 : -1));
}

int16_t Clamp(int32_t v, int32_t lo, int32_t hi) { return static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v)); }

bool IsWall(int v) { return IsOpponentLocked(1, v); }

void Idle(SoloState& s, uint8_t keys) {
  s.dx = Axis(keys, kLeft, kRight);
  s.dy = 0;
  int32_t t = s.posX + s.dx;
  const int16_t nx = Clamp(t, 0, 4);
  int16_t ny = s.posY;
  // The vertical keys are read only when the horizontal ones give no move; pressing against the
  // edge still counts as a horizontal try, since the unclamped t differs from posX.
  if (t == s.posX) {
    s.dy = Axis(keys, kUp, kDown);
    t = s.posY + s.dy;
    ny = Clamp(t, 1, 7);
  }
  const int8_t v = CellAt(s, nx, ny);
  // Staying put or moving onto a wall leaves the hole idle, and the keys of this tick are lost.
  if ((nx == s.posX && ny == s.posY) || IsWall(v)) return;
  // The hole swaps with its neighbour, but posX/posY stay on the old cell until Settle or Break
  // moves them, so the swapped block is what those steps test.
  CellAt(s, s.posX, s.posY) = v;
  CellAt(s, nx, ny) = static_cast<int8_t>(kHole1);
  s.phase = 1;
  s.slideX = static_cast<int16_t>(40 * s.dx);
  s.slideY = static_cast<int16_t>(40 * s.dy);
}

// With a 40-pixel offset the slide takes ticks at 20 and 0 and then a third tick to reach phase 2,
// so Settle runs on the fourth tick after the press.
void Slide(SoloState& s) {
  if (s.slideX == 0 && s.slideY == 0) {
    s.phase = 2;
    return;
  }
  s.slideX = static_cast<int16_t>(s.slideX - 20 * s.dx);
  s.slideY = static_cast<int16_t>(s.slideY - 20 * s.dy);
}

void Settle(SoloState& s) {
  s.phase = 0;
  const int16_t x = s.posX, y = s.posY;
  // The block that was swapped into the hole's old cell; it matches equal blocks beside it.
  const int8_t v = CellAt(s, x, y);
  bool matched = false;
  if (IsOwnFree(1, v)) {
    s.matchDir[0] = s.matchDir[1] = s.matchDir[2] = s.matchDir[3] = 0;
    const auto test = [&](int d, int cx, int cy) {
      if (CellAt(s, cx, cy) != v) return;
      s.matchDir[d] = 1;
      CellAt(s, cx, cy) = kEmpty;  // a matched block vanishes
      matched = true;
    };
    if (x > 0) test(0, x - 1, y);
    if (x < 4) test(1, x + 1, y);
    if (y > 1) test(2, x, y - 1);
    if (y < 7) test(3, x, y + 1);
  }
  if (matched) {
    s.matchDir[4] = 1;
    s.phase = 3;
    CellAt(s, x, y) = kEmpty;
  } else {
    s.posX = static_cast<int16_t>(x + s.dx);
    s.posY = static_cast<int16_t>(y + s.dy);
  }
  // The goal settling ends the game, whether or not it matched.
  if (v == kGoal) s.gameState = 5;
}

void Break(SoloState& s) {
  const int16_t x = s.posX, y = s.posY;
  // Index 4 is the swapped cell itself; walls beside each matched cell break.
  const int cellsX[5] = {x - 1, x + 1, x, x, x};
  const int cellsY[5] = {y, y, y - 1, y + 1, y};
  const auto breakWall = [&](int c, int r) {
    if (IsWall(CellAt(s, c, r))) CellAt(s, c, r) = kEmpty;
  };
  for (int d = 0; d <= 4; ++d) {
    if (s.matchDir[d] != 1) continue;
    const int cx = cellsX[d], cy = cellsY[d];
    if (cx > 0) breakWall(cx - 1, cy);
    if (cx < 4) breakWall(cx + 1, cy);
    if (cy > 1) breakWall(cx, cy - 1);
    if (cy < 7) breakWall(cx, cy + 1);
  }
  s.posX = static_cast<int16_t>(x + s.dx);
  s.posY = static_cast<int16_t>(y + s.dy);
  s.phase = 0;
}

}  // namespace

SoloState LoadSoloStage(const std::string& map) {
  SoloState s;
  for (int i = 0; i <= 15; ++i)
    for (int c = 0; c <= 4; ++c) s.board[i + 1][c] = StageCode(map[6 * i + c]);
  s.board[12][2] = static_cast<int8_t>(kHole1);
  return s;
}

SoloState FromRecord(const GameState& g, int32_t tick) {
  SoloState s;
  for (int r = 1; r <= 16; ++r)
    for (int c = 0; c <= 4; ++c) s.board[r][c] = static_cast<int8_t>(g.board[r][c]);
  s.ringTop = g.ringTop;
  s.scrollPos = g.scrollPos;
  s.scrollCount = g.scrollCount;
  s.posX = g.posX[1];
  s.posY = g.posY[1];
  s.dx = g.posX[3];
  s.dy = g.posY[3];
  s.slideX = g.slideX[1];
  s.slideY = g.slideY[1];
  s.phase = g.phase[1];
  for (int d = 0; d <= 4; ++d) s.matchDir[d] = g.matchDir[8 + d];
  s.gameState = g.gameState;
  s.tick = tick;
  return s;
}

void SoloTick(SoloState& s, uint8_t keys) {
  switch (s.phase) {
    case 0: Idle(s, keys); break;
    case 1: Slide(s); break;
    case 2: Settle(s); break;
    default: Break(s); break;
  }
  // One scroll step every third tick; every 40 pixels the ring turns and the hole goes down a row.
  if (s.scrollCount > 2) {
    if (s.scrollPos >= 40) {
      s.ringTop = s.ringTop == 0 ? int16_t{15} : static_cast<int16_t>(s.ringTop - 1);
      s.posY = static_cast<int16_t>(s.posY + 1);
      s.scrollPos = 1;
    } else {
      s.scrollPos += 1;
    }
    s.scrollCount = 1;
  } else {
    s.scrollCount += 1;
  }
  // Only an idle hole below row 7 is pushed out; one mid-move survives until it settles.
  if (s.gameState == 0 && s.posY > 7 && s.phase == 0) s.gameState = 1;
  ++s.tick;
}

}  // namespace vorlix::solver
