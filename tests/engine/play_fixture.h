// A running game on a board the test lays out, with scrolling held off unless a test wants it.
#pragma once
#include "fixture.h"

namespace vorlix::testing {

struct Play : StartedGame {
  void Start(int16_t mode) {
    s().optValue[1] = mode;
    StartGame(g);
    s().scrollDelay = 30000;  // no scroll step unless a test asks for one
    for (int r = 1; r <= 16; ++r)
      for (int c = 0; c <= 4; ++c) s().board[r][c] = kEmpty;
    for (int p = s().firstPlayer; p <= 1; ++p) PlaceHole(p, 2, 4);
  }
  void Put(int p, int c, int r, int16_t v) { Cell(s(), p, c, r) = v; }
  int16_t At(int p, int c, int r) { return Cell(s(), p, c, r); }
  void PlaceHole(int p, int c, int r) {
    if (Cell(s(), p, s().posX[p], s().posY[p]) == HoleOf(p)) Put(p, s().posX[p], s().posY[p], kEmpty);
    s().posX[p] = static_cast<int16_t>(c);
    s().posY[p] = static_cast<int16_t>(r);
    Put(p, c, r, HoleOf(p));
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) Timer1_Timer(g);
  }
  // Holds the keys for one tick (the move starts), then lets go.
  void Press(std::initializer_list<int> keys) {
    Hold(keys);
    Tick();
    ReleaseAll();
  }
};

}  // namespace vorlix::testing
