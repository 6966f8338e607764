// Program start: the tile permutation, the start-up shuffle of sheet 2, key recording and the
// first frame.
#include <algorithm>
#include <vector>

#include "fixture.h"

namespace vorlix {
namespace {

// Form_Load with the given draws for the permutation (the first draw seeds nothing: seeding
// reads the clock, and every draw of the permutation comes from the queue).
Game& LoadWith(Game& g, float draw) {
  for (int i = 0; i < 16; ++i) g.rng.Queue(draw);
  Form_Load(g);
  return g;
}

TEST(FormLoad, PermutationByProbing) {
  const struct {
    float draw;
    std::vector<int16_t> order;
  } cases[] = {
      {0.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
      {0.99f, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}},
      {0.5f, {9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    Game g;
    LoadWith(g, c.draw);
    EXPECT_EQ(std::vector<int16_t>(g.tileOrder.begin(), g.tileOrder.begin() + 16), c.order) << "draw " << c.draw;
  }
}

TEST(FormLoad, PermutationIsAlwaysOneOfSixteenPlaces) {
  for (int64_t clock = 0; clock < 200; ++clock) {
    Game g;
    g.clockBase = clock;
    Form_Load(g);
    std::vector<int16_t> order(g.tileOrder.begin(), g.tileOrder.begin() + 16);
    std::sort(order.begin(), order.end());
    for (int16_t i = 0; i < 16; ++i) ASSERT_EQ(order[i], i) << "clock " << clock;
  }
}

Rect Place(int32_t k) { return {40 * (k % 8), 80 * (k / 8), 40, 40}; }

bool SameSquare(const Surface& a, Rect ra, const Surface& b, Rect rb) {
  for (int32_t j = 0; j < ra.height; ++j)
    for (int32_t i = 0; i < ra.width; ++i)
      if (a.At(ra.x + i, ra.y + j) != b.At(rb.x + i, rb.y + j)) return false;
  return true;
}

TEST(FormLoad, ShuffleMovesOnlyTheSixteenFreeBlockTilesOfSheetTwo) {
  Game stored;  // the sheets as created, before any start
  Game g;
  g.clockBase = 99;
  Form_Load(g);
  const Surface& before = stored.win.panel(kTyp2).surface;
  const Surface& after = typ(g, 2).surface;
  for (int32_t i = 0; i < 16; ++i)
    EXPECT_TRUE(SameSquare(after, Place(i), before, Place(g.tileOrder[i]))) << "place " << i;
  for (int32_t y : {40, 120, 160})
    EXPECT_TRUE(SameSquare(after, {0, y, 321, 40}, before, {0, y, 321, 40})) << "tile row at y " << y;
  for (int v : {0, 1, 3}) EXPECT_EQ(typ(stored, v).surface.pixels, typ(g, v).surface.pixels) << "sheet " << v;
  EXPECT_TRUE(SameSquare(work(g).surface, {0, 0, 320, 200}, before, {0, 0, 320, 200})) << "work holds the unshuffled sheet";
}

TEST(FormLoad, IdentityPermutationLeavesSheetTwoUnchanged) {
  // Draw i lands on entry i: every place keeps its own tile.
  Game g;
  for (int i = 0; i < 16; ++i) g.rng.Queue(static_cast<float>(i) / 16.0f);
  Form_Load(g);
  for (int16_t i = 0; i < 16; ++i) ASSERT_EQ(g.tileOrder[i], i);
  const Game stored;
  EXPECT_EQ(typ(g, 2).surface.pixels, stored.win.panel(kTyp2).surface.pixels);
}

TEST(FormLoad, ShiftedPermutationMovesEveryTileOnePlace) {
  Game g;
  LoadWith(g, 0.0f);
  const Game stored;
  EXPECT_TRUE(SameSquare(typ(g, 2).surface, Place(15), stored.win.panel(kTyp2).surface, Place(0)));
  EXPECT_TRUE(SameSquare(typ(g, 2).surface, Place(0), stored.win.panel(kTyp2).surface, Place(1)));
  EXPECT_TRUE(SameSquare(typ(g, 2).surface, Place(7), stored.win.panel(kTyp2).surface, Place(8)));
}

using Start = testing::StartedGame;

TEST_F(Start, MenuTimerRunsAndCursorIsOnLineOne) {
  EXPECT_EQ(s().menuCursor, 1);
  EXPECT_EQ(g.win.timer(Timer3).interval, 100);
  EXPECT_EQ(g.win.timer(Timer1).interval, 0);
  EXPECT_EQ(g.win.timer(Timer2).interval, 0);
  EXPECT_EQ(g.win.timer(Timer3).due, 100);
}

// The desktop loop sleeps until NextTickTime: with two timers running it is the earlier one.
TEST_F(Start, TheNextTickIsDueAtTheEarliestRunningTimer) {
  EXPECT_EQ(NextTickTime(g), 100) << "the menu timer from Form_Load";
  g.win.SetInterval(Timer2, 30);
  g.win.SetInterval(Timer1, 50);
  EXPECT_EQ(NextTickTime(g), 30);
  g.win.SetInterval(Timer2, 0);
  EXPECT_EQ(NextTickTime(g), 50);
  for (const int t : {Timer1, Timer2, Timer3}) g.win.SetInterval(t, 0);
  EXPECT_EQ(NextTickTime(g), -1) << "no timer runs";
}

TEST_F(Start, KeysAreRecordedHeldUntilReleasedAndFocusLossReleasesAll) {
  Form_KeyDown(g, vk::Left);
  Form_KeyDown(g, vk::Left);  // a repeat
  Form_KeyDown(g, 200);       // a key no screen uses
  EXPECT_EQ(s().keyState[vk::Left], 1);
  EXPECT_EQ(s().keyState[200], 1);
  RunTimer(g, Timer3);  // held across a tick: the release takes effect at once
  Form_KeyDown(g, vk::Left);  // a repeat after the tick
  EXPECT_EQ(s().keyState[vk::Left], 1);
  Form_KeyUp(g, vk::Left);
  EXPECT_EQ(s().keyState[vk::Left], 0);
  Form_KeyDown(g, vk::P);
  Form_LostFocus(g);
  for (uint8_t k : s().keyState) EXPECT_EQ(k, 0);
  Form_KeyDown(g, 300);  // out of the table: ignored
  Form_KeyDown(g, -1);
}

TEST_F(Start, FirstFrameShowsTheMenuPanelsOverEverythingWithPlaceholderValues) {
  Surface frame;
  g.win.Compose(frame);
  // The three menu panels cover the whole client area: every pixel comes from one of them.
  for (int32_t y = 0; y < 359; ++y)
    for (int32_t x = 0; x < 559; ++x) {
      const uint32_t p = frame.At(x, y);
      if (x < 113 && (x < 38 || x >= 78)) {
        ASSERT_EQ(p, Rgb(0, 0, 64)) << x << "," << y;
      } else if (x >= 448 && (x < 486 || x >= 526)) {
        ASSERT_EQ(p, Rgb(64, 0, 0)) << x << "," << y;
      }
    }
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Label5(g, i).text, "99");
    EXPECT_EQ(Label4(g, i).colour, Rgb(0, 128, 0));
  }
}

}  // namespace
}  // namespace vorlix
