// Settling and breaking: matches with the four direct neighbours, locking and vanishing, freed
// locked blocks and broken walls, the bingo test and the goal.
#include "play_fixture.h"

namespace vorlix {
namespace {

// Builds on testing::Play and adds one helper that moves a block left into the hole and runs it to
// the settling tick.
struct Matching : testing::Play {
  // Slides the block right of player p's hole into it and runs the move to its settling tick.
  void SlideLeftAndSettle(int p) {
    // Player 0's A key or player 1's Left key slides the block right of the hole into it. Four
    // ticks reach the settling tick: three reach phase 2, and the fourth settles.
    Press({p == 0 ? vk::A : vk::Left});
    Tick(4);
  }
};

// The moved 3 lands at (1, 4), with equal blocks at (0, 4) and (1, 3) and a different 5 at (1, 5).
// Matched cells take the locked code 13, which is 10 more. The opponent's locked 34 and 36 drop by
// 10 on the following breaking tick.
TEST_F(Matching, MovedBlockBetweenTwoEqualBlocksLocksAllThreeAndBreaksAroundEach) {
  Start(kModeWall);
  PlaceHole(0, 1, 4);
  Put(0, 2, 4, 3);  // the block that moves into (1, 4)
  Put(0, 0, 4, 3);
  Put(0, 1, 3, 3);
  Put(0, 1, 5, 5);  // another colour: no match
  Put(0, 0, 5, 34);  // player 1's locked block beside the matched left cell
  Put(0, 0, 3, 36);  // beside the left cell, above
  DrawBoards(g);
  Press({vk::A});
  Tick(3);
  EXPECT_EQ(s().phase[0], 2);
  Tick();  // settling
  EXPECT_EQ(At(0, 0, 4), 13);
  EXPECT_EQ(At(0, 1, 4), 13);
  EXPECT_EQ(At(0, 1, 3), 13);
  EXPECT_EQ(At(0, 1, 5), 5);
  EXPECT_EQ(s().phase[0], 3);
  // After the settling tick, matchDir entries 0 to 4 must read 1, 0, 1, 0, 1.
  EXPECT_EQ(s().matchDir[0], 1);
  EXPECT_EQ(s().matchDir[1], 0);
  EXPECT_EQ(s().matchDir[2], 1);
  EXPECT_EQ(s().matchDir[3], 0);
  EXPECT_EQ(s().matchDir[4], 1);
  EXPECT_EQ(s().posX[0], 1) << "the hole's position waits for the breaking step";
  EXPECT_EQ(At(0, 0, 5), 34) << "freed one tick later";
  // The drawn feed shows the locked 13 already on the settling tick.
  EXPECT_TRUE(testing::ShowsTile(g, feed(g, 0).surface, 13, 0, 160));
  Tick();  // breaking
  EXPECT_EQ(At(0, 0, 5), 24);
  EXPECT_EQ(At(0, 0, 3), 26);
  EXPECT_TRUE(testing::ShowsTile(g, feed(g, 0).surface, 24, 0, 200));
  EXPECT_EQ(s().phase[0], 0);
  // After breaking, the hole stands at (2, 4), where the moved block started, and the phase
  // returns to 0.
  EXPECT_EQ(s().posX[0], 2);
  EXPECT_EQ(s().posY[0], 4);
}

TEST_F(Matching, OnlyDirectNeighboursOfTheSameCodeMatch) {
  const struct {
    const char* name;
    int16_t code;          // the moved block
    int c, r;              // one more block
    int16_t other;         // its code
    bool matches;
  } cases[] = {{"diagonal", 2, 1, 3, 2, false},
               {"far end of a column", 2, 2, 2, 2, false},
               {"opponents free block", 22, 2, 3, 22, false},
               {"own locked block", 12, 2, 3, 12, false},
               {"same colour other player", 2, 2, 3, 22, false},
               {"below", 2, 2, 5, 2, true}};
  for (const auto& c : cases) {
    Start(kModeWall);
    PlaceHole(0, 2, 4);
    Put(0, 3, 4, c.code);
    Put(0, c.c, c.r, c.other);
    // A different block at (2, 3) separates (2, 2) from the resting cell, so (2, 2) is two cells
    // away.
    if (std::string(c.name) == "far end of a column") Put(0, 2, 3, 7);
    SlideLeftAndSettle(0);
    EXPECT_EQ(s().phase[0], c.matches ? 3 : 0) << c.name;
    // Only a matched block turns into its locked code, 10 more than before.
    EXPECT_EQ(At(0, c.c, c.r), c.matches ? c.other + 10 : c.other) << c.name;
  }
}

TEST_F(Matching, ThreeInAColumnWithTheMovedBlockAtTheEndLocksTwo) {
  Start(kModeWall);
  // The moved 6 lands at (2, 3). Only its direct neighbour (2, 4) locks; (2, 5) stays 6, because
  // matching does not run along the column.
  PlaceHole(0, 2, 3);
  Put(0, 3, 3, 6);
  Put(0, 2, 4, 6);
  Put(0, 2, 5, 6);
  SlideLeftAndSettle(0);
  EXPECT_EQ(At(0, 2, 3), 16);
  EXPECT_EQ(At(0, 2, 4), 16);
  EXPECT_EQ(At(0, 2, 5), 6);
}

TEST_F(Matching, SinglePlayerBlocksVanishAndTheWallBreaksOneTickLater) {
  // In the single-player mode, matched blocks become empty instead of locking. Walls beside the
  // matched cell at (1, 3) become empty on the next tick.
  Start(kModeSolo);
  PlaceHole(1, 2, 3);
  Put(1, 3, 3, 22);
  Put(1, 1, 3, 22);
  Put(1, 1, 2, kWall);
  Put(1, 0, 3, kWall);
  DrawBoards(g);
  SlideLeftAndSettle(1);
  EXPECT_EQ(At(1, 1, 3), kEmpty);
  EXPECT_EQ(At(1, 2, 3), kEmpty);
  EXPECT_EQ(At(1, 1, 2), kWall);
  EXPECT_TRUE(testing::ShowsTile(g, feed(g, 1).surface, kEmpty, 80, 120));
  Tick();
  EXPECT_EQ(At(1, 1, 2), kEmpty);
  EXPECT_EQ(At(1, 0, 3), kEmpty);
  EXPECT_TRUE(testing::ShowsTile(g, feed(g, 1).surface, kEmpty, 40, 80));
  // The hole ends in the block's starting cell, (3, 3).
  EXPECT_EQ(At(1, 3, 3), kHole1);
  EXPECT_EQ(s().posX[1], 3);
}

// Three ticks leave the game state at 0. The fourth tick, which settles the move, sets it to 5,
// stops Timer1 and sets Timer2 to 50.
TEST_F(Matching, TheGoalClearsTheStageOnTheSettlingTick) {
  Start(kModeSolo);
  PlaceHole(1, 2, 4);
  Put(1, 3, 4, kGoal);
  Press({vk::Left});
  Tick(3);
  EXPECT_EQ(s().gameState, 0);
  Tick();
  EXPECT_EQ(s().gameState, 5);
  EXPECT_EQ(g.win.timer(Timer1).interval, 0);
  EXPECT_EQ(g.win.timer(Timer2).interval, 50);
}

TEST_F(Matching, AMatchInWindowRowEightReachesItsNeighbours) {
  Start(kModeWall);
  // The block rests in window row 8: its hole was pushed down during the move.
  PlaceHole(0, 2, 8);
  // The position fields and phase are set directly, so the next tick settles a block resting at
  // (2, 8) with the hole at (3, 8).
  s().posX[0] = 2;
  s().posY[0] = 8;
  s().posX[2] = 1;
  s().posY[2] = 0;
  Put(0, 2, 8, 4);
  Put(0, 3, 8, kHole0);
  Put(0, 1, 8, 4);
  Put(0, 2, 7, 4);
  Put(0, 0, 8, 35);
  s().phase[0] = 2;
  Tick();
  EXPECT_EQ(At(0, 1, 8), 14);
  EXPECT_EQ(At(0, 2, 7), 14);
  EXPECT_EQ(At(0, 2, 8), 14);
  Tick();
  // The opponent's locked 35 at (0, 8) sits beside the matched (1, 8) and drops to 25.
  EXPECT_EQ(At(0, 0, 8), 25) << "the breaking step reaches row 8";
}

struct BingoCase {
  const char* name;
  int16_t mode;
  bool player0Row, player1Row;
  int32_t gameState;
};

// Each player's row 3 holds locked codes 20p + 10 + col, except (2, 3). That cell holds a free 20p
// + 1 that matches the block settling at (2, 4). A row meant not to fill has (0, 3) emptied. Game
// state 4 means player 0's row filled, 5 means player 1's, and 9 means both.
TEST_F(Matching, BingoTestByModeAndByWhoseRowFills) {
  const BingoCase cases[] = {{"player 0", kModeBingo, true, false, 4},
                             {"player 1", kModeBingo, false, true, 5},
                             {"both in one tick", kModeBingo, true, true, 9},
                             {"not in WALL", kModeWall, true, true, 0}};
  for (const auto& c : cases) {
    Start(c.mode);
    for (int p = 0; p <= 1; ++p) {
      PlaceHole(p, 2, 4);
      Put(p, 3, 4, static_cast<int16_t>(20 * p + 1));
      // Row 3 holds four locked blocks; the match above the resting cell fills it.
      for (int col = 0; col <= 4; ++col) Put(p, col, 3, static_cast<int16_t>(20 * p + 10 + col));
      const bool fills = p == 0 ? c.player0Row : c.player1Row;
      Put(p, 2, 3, static_cast<int16_t>(20 * p + 1));
      if (!fills) Put(p, 0, 3, kEmpty);
    }
    // Both players' left keys are held for one tick and released, then four more ticks run.
    Hold({vk::A, vk::Left});
    Tick();
    ReleaseAll();
    Tick(4);
    // A state of 99 is turned into -1, which equals none of the expected states.
    EXPECT_EQ(s().gameState == 99 ? -1 : s().gameState, c.gameState) << c.name;
    if (c.gameState == 4 || c.gameState == 9) {
      EXPECT_EQ(s().posY[5], 3) << c.name;
    }
    if (c.gameState == 5 || c.gameState == 9) {
      EXPECT_EQ(s().posY[6], 3) << c.name;
    }
  }
}

// Rows 3 and 5 are full of locked codes, except for free 2s at (2, 3) and (2, 5). The move to (2,
// 4) matches both and fills both rows, and posY[5] records the lower row, 5.
TEST_F(Matching, FillingTheRowsAboveAndBelowRecordsTheLowerRow) {
  Start(kModeBingo);
  PlaceHole(0, 2, 4);
  Put(0, 3, 4, 2);
  for (int col = 0; col <= 4; ++col) {
    Put(0, col, 3, 17);
    Put(0, col, 5, 15);
  }
  Put(0, 2, 3, 2);
  Put(0, 2, 5, 2);
  SlideLeftAndSettle(0);
  EXPECT_EQ(s().gameState, 4);
  EXPECT_EQ(s().posY[5], 5);
}

TEST_F(Matching, MovingAnOwnLockedBlockIntoARowCanFillItWithoutAMatch) {
  Start(kModeBingo);
  // Player 1's row 6 holds locked 31s, and the hole at (2, 6) takes the locked 33 from (2, 7).
  // That fills the row with no match, so the phase returns to 0 while the game state becomes 5.
  for (int col = 0; col <= 4; ++col) Put(1, col, 6, 31);
  PlaceHole(1, 2, 6);
  Put(1, 2, 7, 33);
  Press({vk::Up});
  Tick(4);
  EXPECT_EQ(s().phase[1], 0) << "nothing matched";
  EXPECT_EQ(s().gameState, 5);
  EXPECT_EQ(s().posY[6], 6);
}

}  // namespace
}  // namespace vorlix
