// The computer's view of a game, taken from the window rows of both wells.
#include "view.h"

namespace vorlix::computer {

View ViewOf(const Game& g) {
  const GameState& s = g.s;
  View v;
  v.mode = s.optValue[1];
  v.speed = s.optValue[6];
  v.scrollPos = s.scrollPos;
  // The play screen is up while the play tick runs; the result screen takes over once the game
  // has an end code.
  v.playing = v.mode != kModeSolo && g.win.timer(Timer1).interval > 0 && s.gameState == 0;
  for (int p = 0; p <= 1; ++p) {
    WellView& w = v.wells[p];
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const int16_t code = s.board[s.rowMap[8 * p + s.ringTop + r]][c];
        w.cells[r][c] = code;
        // Row 0 is the other well's row 8, where this hole never is.
        if (code == HoleOf(p) && r > 0) {
          w.holeX = static_cast<int8_t>(c);
          w.holeY = static_cast<int8_t>(r);
        }
      }
    w.moving = s.phase[p] != 0;
  }
  return v;
}

}  // namespace vorlix::computer
