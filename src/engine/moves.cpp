// The idle and sliding steps of a player and the redraw of one cell.
#include "engine.h"

namespace vorlix {
namespace {

struct KeySet {
  int left, right, up, down;
};
constexpr KeySet kKeys[2] = {{vk::A, vk::D, vk::W, vk::X}, {vk::Left, vk::Right, vk::Up, vk::Down}};

int16_t Axis(const GameState& s, int positive, int negative) {
  const bool plus = s.keyState[positive] != 0, minus = s.keyState[negative] != 0;
  return static_cast<int16_t>(plus == minus ? 0 : (plus ? 1 : -1));
}

int16_t Clamp(int32_t v, int32_t lo, int32_t hi) { return static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v)); }

}  // namespace

void IdleStep(Game& g, int32_t p) {
  GameState& s = g.s;
  int16_t& dx = s.posX[2 + p];
  int16_t& dy = s.posY[2 + p];
  dx = 0;
  dy = 0;
  // The left key slides the block on the hole's right into the hole: the hole moves right.
  dx = Axis(s, kKeys[p].left, kKeys[p].right);
  int32_t t = s.posX[p] + dx;
  const int16_t nx = Clamp(t, 0, 4);
  int16_t ny = s.posY[p];
  // A held horizontal key shuts out the vertical keys, even when it points off the edge.
  if (t == s.posX[p]) {
    dy = Axis(s, kKeys[p].up, kKeys[p].down);
    t = s.posY[p] + dy;
    ny = Clamp(t, 1, 7);
  }
  const int16_t v = Cell(s, p, nx, ny);
  if ((nx == s.posX[p] && ny == s.posY[p]) || IsOpponentLocked(p, v)) return;
  Cell(s, p, s.posX[p], s.posY[p]) = v;
  Cell(s, p, nx, ny) = HoleOf(p);
  s.phase[p] = 1;
  s.slideX[p] = static_cast<int16_t>(40 * dx);
  s.slideY[p] = static_cast<int16_t>(40 * dy);
}

void SlidingStep(Game& g, int32_t p) {
  GameState& s = g.s;
  if (s.slideX[p] == 0 && s.slideY[p] == 0) {
    s.phase[p] = 2;
    return;
  }
  const int16_t dx = s.posX[2 + p], dy = s.posY[2 + p];
  s.slideX[p] = static_cast<int16_t>(s.slideX[p] - s.slideStep * dx);
  s.slideY[p] = static_cast<int16_t>(s.slideY[p] - s.slideStep * dy);
  const int16_t v = Cell(s, p, s.posX[p], s.posY[p]);
  Surface& well = feed(g, p).surface;
  const int32_t x = 40 * s.posX[p], y = 40 * s.posY[p] + s.scrollPos;
  // The two hole tiles wipe out the block's previous image, which lies within those two cells.
  DrawTile(g, well, HoleOf(p), x + 40 * dx, y + 40 * dy);
  DrawTile(g, well, HoleOf(p), x, y);
  DrawTile(g, well, v, x + s.slideX[p], y + s.slideY[p]);
  g.win.Present();
}

void DrawCell(Game& g, int16_t c, int16_t r) {
  GameState& s = g.s;
  const int32_t p = s.curPlayer;
  // In the single-player mode every redrawn cell has just become empty.
  const int16_t v = s.optValue[1] == kModeSolo ? kEmpty : Cell(s, p, c, r);
  DrawTile(g, feed(g, p).surface, v, 40 * c, 40 * r + s.scrollPos);
}

}  // namespace vorlix
