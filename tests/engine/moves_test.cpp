// The idle and sliding steps: keys to a move, clamping, refused targets, and a move's timeline.
#include <vector>

#include "play_fixture.h"

namespace vorlix {
namespace {

using testing::Play;

struct KeyCase {
  const char* name;
  int player;
  std::vector<int> keys;
  int startX, startY;
  int holeX, holeY;  // where the hole stands once the tick ran (the start cell when nothing moved)
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Keys : public Play, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, DecideTheTargetCell) {
  const KeyCase& c = GetParam();
  Start(kModeWall);
  PlaceHole(c.player, c.startX, c.startY);
  for (int k : c.keys) Form_KeyDown(g, static_cast<int16_t>(k));
  Tick();
  const bool moved = c.holeX != c.startX || c.holeY != c.startY;
  EXPECT_EQ(s().phase[c.player], moved ? 1 : 0);
  EXPECT_EQ(At(c.player, c.holeX, c.holeY), HoleOf(c.player));
  EXPECT_EQ(s().posX[c.player], c.startX) << "the position moves when the move ends";
  EXPECT_EQ(s().posY[c.player], c.startY);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(
        // A direction key names where the block goes: the hole moves the other way.
        KeyCase{"p1_left_moves_hole_right", 1, {vk::Left}, 2, 4, 3, 4},
        KeyCase{"p1_right_moves_hole_left", 1, {vk::Right}, 2, 4, 1, 4},
        KeyCase{"p1_up_moves_hole_down", 1, {vk::Up}, 2, 4, 2, 5},
        KeyCase{"p1_down_moves_hole_up", 1, {vk::Down}, 2, 4, 2, 3},
        KeyCase{"p0_a_moves_hole_right", 0, {vk::A}, 2, 4, 3, 4},
        KeyCase{"p0_d_moves_hole_left", 0, {vk::D}, 2, 4, 1, 4},
        KeyCase{"p0_w_moves_hole_down", 0, {vk::W}, 2, 4, 2, 5},
        KeyCase{"p0_x_moves_hole_up", 0, {vk::X}, 2, 4, 2, 3},
        KeyCase{"both_horizontal_keys_leave_it_to_vertical", 1, {vk::Left, vk::Right, vk::Up}, 2, 4, 2, 5},
        KeyCase{"both_vertical_keys_cancel", 1, {vk::Up, vk::Down}, 2, 4, 2, 4},
        KeyCase{"horizontal_shuts_out_vertical_at_the_edge", 1, {vk::Right, vk::Up}, 0, 4, 0, 4},
        KeyCase{"clamped_at_column_4", 1, {vk::Left}, 4, 3, 4, 3},
        KeyCase{"clamped_at_row_1", 1, {vk::Down}, 1, 1, 1, 1},
        KeyCase{"clamped_at_row_7", 1, {vk::Up}, 3, 7, 3, 7},
        KeyCase{"other_players_keys_do_nothing", 1, {vk::A, vk::W}, 2, 4, 2, 4}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST_F(Play, ABlockSlidesIntoTheHoleAndTheEmptyCellTravels) {
  Start(kModeWall);
  Put(1, 3, 4, 23);
  Press({vk::Left});
  EXPECT_EQ(At(1, 2, 4), 23);
  EXPECT_EQ(At(1, 3, 4), kHole1);
  EXPECT_EQ(s().slideX[1], 40);
  EXPECT_EQ(s().slideY[1], 0);
  EXPECT_EQ(s().posX[3], 1) << "dx: the hole moves one column right";
}

TEST_F(Play, OpponentsLockedBlocksAreRefusedOnEveryTickOwnAndFreeOnesAreEntered) {
  const struct {
    int player;
    int16_t code;
    bool enters;
  } cases[] = {{0, 30, false}, {0, 37, false}, {0, 13, true}, {0, 25, true}, {0, 4, true},
               {1, 10, false}, {1, 17, false}, {1, 33, true}, {1, 5, true}, {1, kEmpty, true}};
  for (const auto& c : cases) {
    Start(kModeWall);
    Put(c.player, 3, 4, c.code);
    Hold({c.player == 0 ? vk::A : vk::Left});
    for (int tick = 0; tick < 3; ++tick) {
      if (s().phase[c.player] == 0) Tick();
    }
    ReleaseAll();
    EXPECT_EQ(At(c.player, 3, 4) == HoleOf(c.player), c.enters) << "player " << c.player << " code " << c.code;
  }
}

TEST_F(Play, SinglePlayerMovesOnlyTheRightHandHoleWithTheArrows) {
  Start(kModeSolo);
  Put(1, 3, 4, 22);
  Put(1, 1, 4, kWall);
  Press({vk::A, vk::D, vk::W, vk::X});
  EXPECT_EQ(s().phase[1], 0);
  Press({vk::Right});
  EXPECT_EQ(s().phase[1], 0) << "a wall is never entered";
  Press({vk::Left});
  EXPECT_EQ(s().phase[1], 1);
}

TEST_F(Play, TimelineOfAMoveAndItsDrawing) {
  Start(kModeWall);
  Put(1, 3, 4, 24);
  DrawBoards(g);
  const Surface before = feed(g, 1).surface;
  Press({vk::Left});  // tick n: swap, nothing drawn
  EXPECT_EQ(feed(g, 1).surface.pixels, before.pixels);
  const struct {
    int32_t phase;
    int16_t slideX;
  } after[] = {{1, 20}, {1, 0}, {2, 0}, {0, 0}};
  for (const auto& a : after) {
    Tick();
    EXPECT_EQ(s().phase[1], a.phase);
    EXPECT_EQ(s().slideX[1], a.slideX);
    if (s().phase[1] == 1 && s().slideX[1] == 20) {
      // Drawn 20 pixels short of its resting cell, over the two hole tiles.
      EXPECT_TRUE(testing::ShowsTile(g, feed(g, 1).surface, 24, 80 + 20, 160));
      for (int32_t x = 80; x < 100; ++x) EXPECT_EQ(feed(g, 1).surface.At(x, 170), work(g).surface.At(TileX(kHole1) + x - 80, TileY(kHole1) + 10));
    }
    if (s().phase[1] == 1 && s().slideX[1] == 0) {
      EXPECT_TRUE(testing::ShowsTile(g, feed(g, 1).surface, 24, 80, 160));
      EXPECT_TRUE(testing::ShowsTile(g, feed(g, 1).surface, kHole1, 120, 160));
    }
  }
  EXPECT_EQ(s().posX[1], 3) << "the position moves on the settling tick when nothing matched";
}

TEST_F(Play, AHeldKeyRepeatsTheMoveEveryFiveTicksOrSixAfterAMatch) {
  Start(kModeWall);
  for (int c = 3; c <= 4; ++c) Put(1, c, 4, static_cast<int16_t>(20 + c));
  Hold({vk::Left});
  std::vector<int> swapTicks;
  for (int tick = 0; tick < 12; ++tick) {
    const int32_t before = s().phase[1];
    Tick();
    if (before == 0 && s().phase[1] == 1) swapTicks.push_back(tick);
  }
  ASSERT_GE(swapTicks.size(), 2u);
  EXPECT_EQ(swapTicks[1] - swapTicks[0], 5);
  ReleaseAll();

  Start(kModeWall);
  Put(1, 3, 4, 21);
  Put(1, 2, 3, 21);  // above the resting cell: the move matches
  Put(1, 4, 4, 22);
  Hold({vk::Left});
  swapTicks.clear();
  for (int tick = 0; tick < 12; ++tick) {
    const int32_t before = s().phase[1];
    Tick();
    if (before == 0 && s().phase[1] == 1) swapTicks.push_back(tick);
  }
  ASSERT_GE(swapTicks.size(), 2u);
  EXPECT_EQ(swapTicks[1] - swapTicks[0], 6);
}

TEST_F(Play, DrawCellDrawsTheEmptyTileInTheSinglePlayerMode) {
  Start(kModeSolo);
  Put(1, 1, 2, 23);
  s().curPlayer = 1;
  DrawCell(g, 1, 2);
  EXPECT_TRUE(testing::ShowsTile(g, feed(g, 1).surface, kEmpty, 40, 80));
  Start(kModeWall);
  Put(1, 1, 2, 23);
  s().curPlayer = 1;
  DrawCell(g, 1, 2);
  EXPECT_TRUE(testing::ShowsTile(g, feed(g, 1).surface, 23, 40, 80));
}

TEST_F(Play, DrawCellDrawsOnlyIntoTheCurrentPlayersWell) {
  Start(kModeWall);
  const Surface other = feed(g, 1).surface;
  Put(0, 1, 8, 3);  // player 0's row 8 is player 1's row 0
  s().curPlayer = 0;
  DrawCell(g, 1, 8);
  EXPECT_EQ(feed(g, 1).surface.pixels, other.pixels);
  EXPECT_TRUE(testing::ShowsTile(g, feed(g, 0).surface, 3, 40, 320));
}

}  // namespace
}  // namespace vorlix
