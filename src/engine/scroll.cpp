// Scrolling: the scroll counter, the scroll steps with their ring turns, the entering top rows
// and the self-copy that moves each well one pixel down.
#include "engine.h"

namespace vorlix {
namespace {

void ScrollStep(Game& g, bool bothPlayers) {
  GameState& s = g.s;
  if (s.scrollPos >= 40) {
    s.ringTop = s.ringTop == 0 ? int16_t{15} : static_cast<int16_t>(s.ringTop - 1);
    // Each hole stays on its ring row while the window moves on.
    if (bothPlayers) s.posY[0] = static_cast<int16_t>(s.posY[0] + 1);
    s.posY[1] = static_cast<int16_t>(s.posY[1] + 1);
    DrawTopRows(g);
    s.scrollPos = 1;
  } else {
    s.scrollPos += s.scrollStep;
  }
  ScrollFeeds(g);
}

}  // namespace

void ScrollDuel(Game& g) { ScrollStep(g, true); }
void ScrollSolo(Game& g) { ScrollStep(g, false); }

void DrawTopRows(Game& g) {
  GameState& s = g.s;
  // Both wells, also the hidden one of the single-player mode.
  for (int32_t j = 0; j <= 1; ++j)
    for (int32_t c = 0; c <= 4; ++c) DrawTile(g, feed(g, j).surface, s.board[s.rowMap[s.ringTop + 8 * j]][c], 40 * c, 0);
}

void ScrollFeeds(Game& g) {
  const int32_t step = g.s.scrollStep;
  // The band above window row 0 keeps its top pixel line: the copy leaves the top rows as they were.
  for (int32_t j = 0; j <= 1; ++j) {
    Surface& well = feed(g, j).surface;
    TileCopy(well, {0, step, 240, 360 - step}, well, {0, 0, 240, 360 - step});
  }
  g.win.Present();
}

}  // namespace vorlix
