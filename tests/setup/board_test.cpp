// ResetGame, ClearBoard and DrawBoards: start values, the cleared board and the drawn wells.
#include "fixture.h"

namespace vorlix {
namespace {

using Board = testing::StartedGame;

// ResetGame overwrites the phases, ringTop and gameState set above with its start values, takes
// blockCount from option 4 and colourCount from option 5, and only hides caption 1 of Label3, so
// its text survives.
TEST_F(Board, ResetGiveStartValuesTakesOptionsAndHidesCaptionsKeepingTheirText) {
  s().optValue[4] = 33;
  s().optValue[5] = 7;
  s().phase[0] = 2;
  s().phase[1] = 3;
  s().ringTop = 3;
  s().gameState = 99;
  g.win.SetText(Label3(g, 1), "CLEAR!");
  g.win.SetVisible(Label3(g, 1), true);
  // Each ResetGame reads option 6 afresh, giving scrollDelay = speed - 1: speed 1 gives 0, speed 9
  // gives 8.
  for (const int16_t speed : {int16_t{1}, int16_t{9}}) {
    s().optValue[6] = speed;
    ResetGame(g);
    EXPECT_EQ(s().scrollDelay, speed - 1);
  }
  EXPECT_EQ(s().curPlayer, 0);
  EXPECT_EQ(s().slideStep, 20);
  EXPECT_EQ(s().ringTop, 16);
  EXPECT_EQ(s().scrollCount, 1);
  EXPECT_EQ(s().scrollPos, 0);
  EXPECT_EQ(s().scrollStep, 1);
  EXPECT_EQ(s().phase[0], 0);
  EXPECT_EQ(s().phase[1], 0);
  EXPECT_EQ(s().gameState, 0);
  EXPECT_EQ(s().blockCount, 33);
  EXPECT_EQ(s().colourCount, 7);
  EXPECT_FALSE(Label3(g, 1).visible);
  EXPECT_EQ(Label3(g, 1).text, "CLEAR!");
}

TEST_F(Board, ClearBoardEmptiesTheRingAndPutsBothHolesOnTheirStartCells) {
  // Filling every cell with 7 first shows which cells ClearBoard writes: rows 0 to 16 and columns
  // 0 to 4 become empty, while rows 17 to 20 and column 5 keep the 7.
  for (auto& row : s().board) row.fill(7);
  ResetGame(g);
  ClearBoard(g);
  for (int r = 0; r <= 20; ++r)
    for (int c = 0; c <= 5; ++c) {
      int16_t expected = (r <= 16 && c <= 4) ? kEmpty : int16_t{7};
      if (r == 4 && c == 2) expected = kHole0;
      if (r == 12 && c == 2) expected = kHole1;
      EXPECT_EQ(s().board[r][c], expected) << r << "," << c;
    }
  // The map wraps around the 16 ring rows: index 0 gives 16, 1 to 16 and 17 to 32 give 1 to 16,
  // and 33 gives 1.
  EXPECT_EQ(s().rowMap[0], 16);
  EXPECT_EQ(s().rowMap[33], 1);
  for (int k = 1; k <= 16; ++k) {
    EXPECT_EQ(s().rowMap[k], k);
    EXPECT_EQ(s().rowMap[k + 16], k);
  }
  // Both players start at window column 2, row 4; with ringTop 16, player 1's window row 4 is
  // rowMap[8 + 16 + 4] = rowMap[28] = ring row 12, where its hole was put.
  for (int p = 0; p <= 1; ++p) {
    EXPECT_EQ(s().posX[p], 2);
    EXPECT_EQ(s().posY[p], 4);
    EXPECT_EQ(Cell(s(), p, 2, 4), HoleOf(p)) << "window row 4, middle column";
  }
}

TEST_F(Board, ClearBoardPaintsTheFrameTileOnTheWindowAndStretchesItOnBothBars) {
  ResetGame(g);
  ClearBoard(g);
  // Steps of 40 check every whole tile that fits up to pixel 559 by 359: x from 0 to 480 and y
  // from 0 to 280, 13 by 8 tiles.
  for (int32_t x = 0; x + 40 <= 559; x += 40)
    for (int32_t y = 0; y + 40 <= 359; y += 40) ASSERT_TRUE(testing::ShowsTile(g, g.win.surface(), kFrame, x, y)) << x << "," << y;
  // On the bars every column of the tile appears unchanged, one of its rows twice.
  const Surface& sheet = work(g).surface;
  for (int b = 0; b <= 1; ++b) {
    const Surface& bar = Picture1(g, b).surface;
    for (int32_t i = 0; i <= 11; ++i) {
      // Pixel 5 of each of the 12 tile widths is checked against the tile's first row at y 0 and
      // its last row, 39, at y 40.
      EXPECT_EQ(bar.At(40 * i + 5, 0), sheet.At(TileX(kFrame) + 5, TileY(kFrame)));
      EXPECT_EQ(bar.At(40 * i + 5, 40), sheet.At(TileX(kFrame) + 5, TileY(kFrame) + 39));
    }
  }
}

TEST_F(Board, DrawBoardsDrawsBothWellsAndTheHalfScaleOverviewFromTheBoard) {
  // Stage 3 is loaded so that the wells show tiles taken from a stage map.
  s().optValue[3] = 3;
  ResetGame(g);
  LoadStage(g);
  DrawBoards(g);
  const Surface& sheet = work(g).surface;
  for (int p = 0; p <= 1; ++p)
    for (int c = 0; c <= 4; ++c)
      for (int r = 0; r <= 8; ++r) {
        const int16_t v = Cell(s(), p, c, r);
        ASSERT_TRUE(testing::ShowsTile(g, feed(g, p).surface, v, 40 * c, 40 * r)) << p << ":" << c << "," << r;
        // Overview pixel (i, j) of the cell is the AND of the tile's 2 x 2 block.
        const Surface& overview = Picture2(g).surface;
        for (int32_t j = 0; j < 20; ++j)
          for (int32_t i = 0; i < 20; ++i) {
            // Each cell is 20 overview pixels high, and player 1's window rows sit 8 cells below
            // player 0's; rows past the overview's height are skipped.
            const int32_t oy = 20 * (8 * p + r) + j;
            if (oy >= overview.height) continue;
            const int32_t sx = TileX(v) + 2 * i, sy = TileY(v) + 2 * j;
            // Pixel (i, j) comes from sheet pixels (2i, 2j) to (2i + 1, 2j + 1) of the tile, so
            // any bit that is clear in one of the four is clear in the result.
            const uint32_t expected = sheet.At(sx, sy) & sheet.At(sx + 1, sy) & sheet.At(sx, sy + 1) & sheet.At(sx + 1, sy + 1);
            ASSERT_EQ(overview.At(20 * c + i, oy), expected);
          }
      }
  // The top row and the one-pixel bottom line both show ring row 16.
  EXPECT_EQ(s().rowMap[s().ringTop], 16);
  // With ringTop 16, index 32 also maps to ring row 16, the same row as index 16.
  EXPECT_EQ(s().rowMap[s().ringTop + 16], 16);
}

}  // namespace
}  // namespace vorlix
