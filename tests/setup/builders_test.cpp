// The board builders and StartGame: stage boards, random mirrored boards, and the play screen.
#include <map>

#include "fixture.h"

namespace vorlix {
namespace {

using Builders = testing::StartedGame;

// Maps one stage-map digit to a board code: '0' empty, '8' goal, '9' wall, and any other digit d
// to 20 + d, so '3' gives 23.
int16_t CodeOfDigit(char d) {
  if (d == '0') return kEmpty;
  if (d == '8') return kGoal;
  if (d == '9') return kWall;
  return static_cast<int16_t>(20 + d - '0');
}

TEST_F(Builders, EveryStageLoadsToItsMapWithTheHoleInRowTwelve) {
  for (int16_t stage = 1; stage <= 20; ++stage) {
    s().optValue[3] = stage;
    ResetGame(g);
    LoadStage(g);
    const std::string& m = s().stageMap[stage];
    for (int row = 1; row <= 16; ++row)
      for (int c = 0; c <= 4; ++c) {
        // Each stage map gives 6 characters per ring row, of which only the first 5 are read; row
        // 12, column 2 holds hole 1 whatever the map has there.
        const int16_t expected = (row == 12 && c == 2) ? kHole1 : CodeOfDigit(m[6 * (row - 1) + c]);
        ASSERT_EQ(s().board[row][c], expected) << "stage " << stage << " row " << row << " column " << c;
      }
    EXPECT_EQ(s().posX[1], 2);
    EXPECT_EQ(s().posY[1], 4);
    EXPECT_EQ(s().posX[0], 2) << "player 0 keeps what the clear gave it";
  }
  // No reset runs between these loads, so the goal at row 4, column 2 of stage 1 must be replaced
  // by stage 4's empty cell.
  s().optValue[3] = 1;
  LoadStage(g);
  EXPECT_EQ(s().board[4][2], kGoal);
  s().optValue[3] = 4;
  LoadStage(g);
  EXPECT_EQ(s().board[4][2], kEmpty);
}

struct DuelCase {
  int16_t blocks, colours;
};
// Lets gtest print a failing case as its counts rather than as raw bytes.
void PrintTo(const DuelCase& c, std::ostream* os) { *os << c.blocks << " blocks in " << c.colours << " colours"; }

class DuelBoard : public testing::StartedGame, public ::testing::WithParamInterface<DuelCase> {};

// The draws replayed by hand: which slot each block takes and its colour before the swap.
TEST_P(DuelBoard, ObeysEveryRuleOfTheRandomMirroredBoard) {
  const DuelCase c = GetParam();
  s().optValue[4] = c.blocks;
  s().optValue[5] = c.colours;
  // Three clock values seed three different boards for each count.
  for (int64_t clock : {3, 77, 1234}) {
    g.clockBase = clock;
    ResetGame(g);
    MakeDuelBoard(g);
    int inHalf0 = 0;
    std::map<int, int> colourUses;
    for (int slot = 0; slot <= 39; ++slot) {
      // Slots 0 to 39 fill rows 1 to 8, five per row; each cell's mirror is 8 rows lower in the
      // reversed column, so slot 17, row 4, column 2, holds hole 0 and mirrors onto hole 1's start
      // cell.
      const int r = 1 + slot / 5, col = slot % 5;
      const int16_t v = s().board[r][col], mirror = s().board[r + 8][4 - col];
      if (slot == 17) {
        EXPECT_EQ(v, kHole0);
        EXPECT_EQ(mirror, kHole1);
        continue;
      }
      if (v == kEmpty) {
        EXPECT_EQ(mirror, kEmpty);
        continue;
      }
      ++inHalf0;
      // An even row-plus-column sum puts the code 20 higher in half 0 and the plain colour in the
      // mirror; an odd sum does the opposite, so (1, 0) holds 0 to 7 and its mirror 20 to 27.
      const bool swapped = (r + col) % 2 == 0;
      ASSERT_TRUE(swapped ? (v >= 20 && v <= 27) : (v >= 0 && v <= 7)) << "code " << v << " at " << r << "," << col;
      EXPECT_EQ(mirror, swapped ? v - 20 : v + 20);
      EXPECT_LT(v % 10, c.colours);
      ++colourUses[v % 10];
    }
    EXPECT_EQ(inHalf0, c.blocks);
    // Slot 39, row 8, column 4, and its mirror stay empty unless all 39 free slots get a block.
    if (c.blocks <= 38) {
      EXPECT_EQ(s().board[8][4], kEmpty);
      EXPECT_EQ(s().board[16][0], kEmpty);
    }
    // Colours repeat in draw order: colour k is used ceil((blocks - k) / colours) times.
    for (int k = 0; k < c.colours; ++k) EXPECT_EQ(colourUses[k], (c.blocks - k + c.colours - 1) / c.colours) << k;
    for (int r = 1; r <= 16; ++r)
      for (int col = 0; col <= 4; ++col) {
        const int16_t v = s().board[r][col];
        // Codes 10 to 19 and 30 to 39 never appear on a freshly built board.
        EXPECT_FALSE(v >= 10 && v <= 19) << "no locked codes";
        EXPECT_FALSE(v >= 30 && v <= 39) << "no locked codes";
      }
  }
}

// The counts cover the full 39 blocks, the lowest count of 16, a single colour, and colour counts
// that divide the block count or leave a remainder.
INSTANTIATE_TEST_SUITE_P(Counts, DuelBoard,
                         ::testing::Values(DuelCase{39, 3}, DuelCase{39, 8}, DuelCase{38, 2}, DuelCase{38, 5},
                                           DuelCase{16, 8}, DuelCase{20, 1}, DuelCase{20, 3}, DuelCase{27, 7}),
                         [](const ::testing::TestParamInfo<DuelCase>& i) {
                           return std::to_string(i.param.blocks) + "_blocks_" + std::to_string(i.param.colours) + "_colours";
                         });

// The queued values pin three draws, so the test can check exactly which empty slots are chosen.
TEST_F(Builders, DrawsTakeTheTthEmptySlotWithTheBoundThirtyNineMinusI) {
  s().optValue[4] = 3;
  s().optValue[5] = 3;
  ResetGame(g);
  // Seeding reads the clock, then the three draws come from the queue.
  // Draw 1: t = 1 + int(38 * 0.5) = 20: the 20th empty slot is slot 20 (slot 17 holds the hole).
  // Draw 2: t = 1 + int(37 * 0) = 1: slot 0. Draw 3: t = 1 + int(36 * 0.999) = 36: slot 38.
  g.rng.Queue(0.5f);
  g.rng.Queue(0.0f);
  g.rng.Queue(0.999f);
  MakeDuelBoard(g);
  // Slot 20 is row 5, column 0 (odd sum: colour 0 stays); slot 0 is row 1, column 0 (odd: 1);
  // slot 38 is row 8, column 3 (odd: 2).
  EXPECT_EQ(s().board[5][0], 0);
  EXPECT_EQ(s().board[1][0], 1);
  EXPECT_EQ(s().board[8][3], 2);
  // The mirrors land at rows 13, 9 and 16 in columns 4 - 0, 4 - 0 and 4 - 3, each 20 higher than
  // its source colour.
  EXPECT_EQ(s().board[13][4], 20);
  EXPECT_EQ(s().board[9][4], 21);
  EXPECT_EQ(s().board[16][1], 22);
}

TEST_F(Builders, StartGameArrangesThePlayScreenPerMode) {
  const struct {
    int16_t mode;
    const char* name;
    bool feed0, picture2, label6_0;
    int16_t firstPlayer;
  } cases[] = {{kModeSolo, "VORLIX", false, true, false, 1}, {kModeWall, "WALL", true, false, true, 0},
               {kModeBingo, "BINGO", true, false, true, 0}};
  for (const auto& c : cases) {
    s().optValue[1] = c.mode;
    // Stage 7 and speed 9 let the modes differ: the single-player mode shows 7 in Label6(1) and
    // has scrollDelay 2, while the other modes keep the preset "5" and get 9 - 1 = 8.
    s().optValue[3] = 7;
    s().optValue[6] = 9;
    g.win.SetText(Label6(g, 1), "5");
    StartGame(g);
    EXPECT_EQ(Label1(g).text, c.name);
    EXPECT_EQ(feed(g, 0).visible, c.feed0);
    EXPECT_EQ(Picture2(g).visible, c.picture2);
    EXPECT_EQ(Label6(g, 0).visible, c.label6_0);
    EXPECT_TRUE(feed(g, 1).visible);
    EXPECT_EQ(s().firstPlayer, c.firstPlayer);
    EXPECT_EQ(Label6(g, 1).text, c.mode == kModeSolo ? "7" : "5");
    EXPECT_EQ(s().scrollDelay, c.mode == kModeSolo ? 2 : 8);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(menu(g, i).visible);
    EXPECT_FALSE(titl(g).visible);
    // After the start only Timer1 runs, every 50 units, and the other two are stopped.
    EXPECT_EQ(g.win.timer(Timer1).interval, 50);
    EXPECT_EQ(g.win.timer(Timer2).interval, 0);
    EXPECT_EQ(g.win.timer(Timer3).interval, 0);
  }
}

}  // namespace
}  // namespace vorlix
