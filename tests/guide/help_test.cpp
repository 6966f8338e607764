// The help's pages as drawn: VORLIX's shows a wall tile beside twins, the well as a ring (the wall
// row at the bottom, then at the top), and the plan; only VORLIX's sends a stuck player to the demos.
#include <gtest/gtest.h>

#include "cell_codes.h"
#include "game.h"
#include "help.h"
#include "overlay.h"

namespace vorlix::guide {
namespace {

Surface Page(Game& g, int16_t page) {
  Surface frame(kFrameWidth, kFrameHeight, Rgb(60, 80, 100));
  Scene scene;
  scene.labels = {"W", "X", "A", "D", "T", "Up", "Down", "Left", "Right", "P"};
  Help help;
  help.Open(page);
  help.Draw(frame, *g.text, typ(g, 0).surface, scene);
  return frame;
}

// The tile of code v at (x, y), at `size` pixels a side, each pixel picked from the sheet's tile.
bool TileAt(const Surface& frame, const Surface& sheet, int32_t x, int32_t y, int16_t v, int32_t size = kTile) {
  for (int32_t dy = 0; dy < size; ++dy)
    for (int32_t dx = 0; dx < size; ++dx)
      if (frame.At(x + dx, y + dy) != sheet.At(TileX(v) + dx * kTile / size, TileY(v) + dy * kTile / size)) return false;
  return true;
}

// The lines that open with a heading ("Keys:", "Menu:", ...) at the left edge, below the pictures.
int HeadedLines(const Surface& frame) {
  int lines = 0;
  bool inLine = false;
  for (int32_t y = 227; y < kFooter.y; ++y) {
    bool heading = false;
    for (int32_t x = 16; x < 60 && !heading; ++x) heading = frame.At(x, y) == kTitle;
    lines += heading && !inLine;
    inLine = heading;
  }
  return lines;
}

TEST(Help, TheVorlixPageShowsAWallBreakingBesideTwinsTheRingAndThePlan) {
  Game g;
  const Surface& sheet = typ(g, 0).surface;
  const Surface page = Page(g, kModeSolo);
  // Two walls over two twins, then the four cells empty.
  EXPECT_TRUE(TileAt(page, sheet, 16, 78, kWall));
  EXPECT_TRUE(TileAt(page, sheet, 56, 78, kWall));
  EXPECT_TRUE(TileAt(page, sheet, 16, 118, 24));
  EXPECT_TRUE(TileAt(page, sheet, 56, 118, 24));
  for (int32_t x : {124, 164})
    for (int32_t y : {78, 118}) EXPECT_TRUE(TileAt(page, sheet, x, y, kEmpty)) << x << "," << y;
  // The ring: the wall row at the bottom of the first small well, at the top of the second, where
  // the goal row has moved one row down.
  for (int c = 0; c < 5; ++c) {
    EXPECT_TRUE(TileAt(page, sheet, 16 + 16 * c, 162 + 48, kWall, 16)) << c;
    EXPECT_TRUE(TileAt(page, sheet, 124 + 16 * c, 162, kWall, 16)) << c;
    EXPECT_TRUE(TileAt(page, sheet, 16 + 16 * c, 162, kGoal, 16)) << c;
    EXPECT_TRUE(TileAt(page, sheet, 124 + 16 * c, 162 + 16, kGoal, 16)) << c;
  }
  // The plan, the keys, the menu, quitting, and the demos.
  EXPECT_EQ(HeadedLines(page), 5);
}

TEST(Help, OnlyTheVorlixPageSendsAStuckPlayerToTheDemos) {
  Game g;
  // Keys, menu and quitting on the two-player pages; no stages, so no demos.
  EXPECT_EQ(HeadedLines(Page(g, kModeWall)), 3);
  EXPECT_EQ(HeadedLines(Page(g, kModeBingo)), 3);
}

}  // namespace
}  // namespace vorlix::guide
