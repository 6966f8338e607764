// ResetGame, ClearBoard and DrawBoards: the per-game fields, the frame, the empty board and the
// drawing of both wells and the overview.
#include "setup.h"

namespace vorlix {

void ResetGame(Game& g) {
  GameState& s = g.s;
  s.curPlayer = 0;
  s.slideStep = 20;
  s.ringTop = 16;
  s.scrollCount = 1;
  s.scrollPos = 0;
  s.scrollStep = 1;
  s.phase[0] = 0;
  s.phase[1] = 0;
  s.gameState = 0;
  s.colourCount = s.optValue[5];
  s.blockCount = s.optValue[4];
  s.scrollDelay = static_cast<int16_t>(s.optValue[6] - 1);
  // The captions keep their text: only their visibility is reset.
  g.win.SetVisible(Label3(g, 0), false);
  g.win.SetVisible(Label3(g, 1), false);
}

void ClearBoard(Game& g) {
  GameState& s = g.s;
  Surface& frameTile = work(g).surface;
  const Rect tile{TileX(kFrame), TileY(kFrame), kTile, kTile};
  // 14 x 10 tiles cover more than the window shows; the excess is clipped.
  for (int32_t i = 0; i <= 13; ++i)
    for (int32_t j = 0; j <= 9; ++j) TileCopy(g.win.surface(), {40 * i, 40 * j, kTile, kTile}, frameTile, tile);
  g.win.Present();
  for (int32_t b = 0; b <= 1; ++b) {
    for (int32_t i = 0; i <= 12; ++i) TileCopy(Picture1(g, b).surface, {40 * i, 0, 40, 41}, frameTile, tile);
    g.win.Present();
  }
  for (int16_t i = 1; i <= 16; ++i) {
    s.rowMap[i] = i;
    s.rowMap[16 + i] = i;
  }
  s.rowMap[0] = 16;
  s.rowMap[33] = 1;
  for (int32_t r = 0; r <= 16; ++r)
    for (int32_t c = 0; c <= 4; ++c) s.board[r][c] = kEmpty;
  s.posX[0] = 2;
  s.posY[0] = 4;
  s.posX[1] = 2;
  s.posY[1] = 4;
  // Addressed directly, not through rowMap: with ringTop at 16 these are window row 4 of each well.
  s.board[s.posY[0]][s.posX[0]] = kHole0;
  s.board[s.posY[1] + 8][s.posX[1]] = kHole1;
}

void DrawBoards(Game& g) {
  GameState& s = g.s;
  const Surface& sheet = work(g).surface;
  for (int32_t j = 0; j <= 1; ++j) {
    const int32_t b = 8 * j;
    for (int32_t c = 0; c <= 4; ++c) {
      for (int32_t r = 0; r <= 8; ++r) {
        const int16_t v = s.board[s.rowMap[s.ringTop + b + r]][c];
        const Rect tile{TileX(v), TileY(v), kTile, kTile};
        TileCopy(feed(g, j).surface, {40 * c, 40 * r, kTile, kTile}, sheet, tile);
        TileCopy(Picture2(g).surface, {20 * c, 20 * (b + r), 20, 20}, sheet, tile);
      }
    }
  }
  g.win.Present();
}

}  // namespace vorlix
