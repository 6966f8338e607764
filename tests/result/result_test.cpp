// The result screen: every end code's first tick, the bingo animation, Space and Escape.
#include <vector>

#include "fixture.h"

namespace vorlix {
namespace {

constexpr uint32_t kWinner = Rgb(0, 255, 255), kLoser = Rgb(255, 0, 0), kClear = Rgb(0, 255, 0),
                   kDraw = Rgb(255, 255, 128);

struct FirstTick {
  const char* name;
  int16_t mode;
  int32_t code;
  const char* left;  // nullptr: Label3(0) not shown
  uint32_t leftColour;
  const char* right;
  uint32_t rightColour;
  int32_t score0, score1;  // after one tick, from 2 and 5
  int16_t winner;
};
void PrintTo(const FirstTick& c, std::ostream* os) { *os << c.name; }

class ResultFirstTick : public testing::StartedGame, public ::testing::WithParamInterface<FirstTick> {};

TEST_P(ResultFirstTick, ShowsCaptionsCountsAndRecordsTheWinner) {
  const FirstTick& c = GetParam();
  s().optValue[1] = c.mode;
  s().optValue[3] = 20;
  StartGame(g);
  s().score[0] = 2;
  s().score[1] = 5;
  s().gameState = c.code;
  Timer2_Timer(g);
  EXPECT_EQ(s().gameState, 99);
  EXPECT_EQ(s().curPlayer, c.winner);
  EXPECT_EQ(s().score[0], c.score0);
  EXPECT_EQ(s().score[1], c.score1);
  EXPECT_EQ(Label3(g, 0).visible, c.left != nullptr);
  if (c.left) {
    EXPECT_EQ(Label3(g, 0).text, c.left);
    EXPECT_EQ(Label3(g, 0).colour, c.leftColour);
  }
  EXPECT_TRUE(Label3(g, 1).visible);
  EXPECT_EQ(Label3(g, 1).text, c.right);
  EXPECT_EQ(Label3(g, 1).colour, c.rightColour);
  if (c.mode != kModeSolo && c.winner != 3) {
    EXPECT_EQ(Label6(g, 0).text, std::to_string(c.score0));
    EXPECT_EQ(Label6(g, 1).text, std::to_string(c.score1));
  }
  const bool cleared = c.mode == kModeSolo && c.code == 5;
  EXPECT_EQ(s().stageClear[20], cleared ? 9 : 0);
  EXPECT_EQ(s().optValue[3], cleared ? 1 : 20) << "stage 20 wraps to 1";
  if (cleared) {
    EXPECT_EQ(Label5(g, 2).text, "1");
    EXPECT_EQ(Label6(g, 1).text, "20") << "the cleared stage stays shown until the next game";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ResultFirstTick,
    ::testing::Values(
        FirstTick{"wall_1", kModeWall, 1, "W I N", kWinner, "LOSER", kLoser, 3, 5, 0},
        FirstTick{"bingo_4", kModeBingo, 4, "Bingo", kWinner, "LOSER", kLoser, 3, 5, 0},
        FirstTick{"wall_7", kModeWall, 7, "W I N", kWinner, "GIVE UP", kLoser, 3, 5, 0},
        FirstTick{"wall_2", kModeWall, 2, "LOSER", kLoser, "W I N", kWinner, 2, 6, 1},
        FirstTick{"bingo_5", kModeBingo, 5, "LOSER", kLoser, "Bingo", kWinner, 2, 6, 1},
        FirstTick{"wall_8", kModeWall, 8, "GIVE UP", kLoser, "W I N", kWinner, 2, 6, 1},
        FirstTick{"wall_3", kModeWall, 3, "DRAW", kDraw, "DRAW", kDraw, 2, 5, 3},
        FirstTick{"bingo_9", kModeBingo, 9, "DRAW", kDraw, "DRAW", kDraw, 2, 5, 3},
        FirstTick{"solo_1", kModeSolo, 1, nullptr, 0, "GAME OVER", kLoser, 2, 5, 0},
        FirstTick{"solo_7", kModeSolo, 7, nullptr, 0, "GIVE UP", kLoser, 2, 5, 0},
        FirstTick{"solo_5", kModeSolo, 5, nullptr, 0, "CLEAR!", kClear, 2, 5, 1}),
    [](const ::testing::TestParamInfo<FirstTick>& i) { return std::string(i.param.name); });

struct Result : testing::StartedGame {
  // A BINGO game won by player w on window row `row`, the result shown.
  void BingoWonBy(int16_t w, int16_t row) {
    s().optValue[1] = kModeBingo;
    StartGame(g);
    s().posY[5 + w] = row;
    s().gameState = 4 + w;
    s().scrollCount = 2;
    s().scrollPos = 17;
    Timer2_Timer(g);
  }
};

TEST_F(Result, AClearedStageSelectsTheNextAndTheLastWrapsToTheFirst) {
  const struct {
    int16_t cleared, next;
  } cases[] = {{1, 2}, {19, 20}, {20, 1}};
  for (const auto& c : cases) {
    s().optValue[1] = kModeSolo;
    s().optValue[3] = c.cleared;
    StartGame(g);
    s().gameState = 5;
    Timer2_Timer(g);
    EXPECT_EQ(s().stageClear[c.cleared], 9) << c.cleared;
    EXPECT_EQ(s().optValue[3], c.next) << c.cleared;
    EXPECT_EQ(Label5(g, 2).text, std::to_string(c.next)) << c.cleared;
  }
}

TEST_F(Result, BingoMarkerBouncesAlongTheRowWithoutATrail) {
  BingoWonBy(1, 3);
  std::vector<int16_t> visited;
  for (int tick = 0; tick < 10; ++tick) {
    visited.push_back(s().bingoX);
    Timer2_Timer(g);
    const int32_t y = 3 * 40 + 17;
    for (int c = 0; c <= 4; ++c)
      ASSERT_TRUE(testing::ShowsTile(g, feed(g, 1).surface, c == visited.back() ? kMarker1 : 30, 40 * c, y)) << tick;
  }
  EXPECT_EQ(visited, (std::vector<int16_t>{0, 1, 2, 3, 4, 3, 2, 1, 0, 1}));
}

TEST_F(Result, BingoOnARingTurnTickIsAnimatedOneRowLower) {
  BingoWonBy(0, 5);
  s().scrollCount = 1;
  s().scrollPos = 1;
  Timer2_Timer(g);
  EXPECT_TRUE(testing::ShowsTile(g, feed(g, 0).surface, kGoal, 0, 6 * 40 + 1));
  EXPECT_TRUE(testing::ShowsTile(g, feed(g, 0).surface, 10, 40, 6 * 40 + 1));
}

TEST_F(Result, ADrawOrAWallResultStartsNoAnimation) {
  for (int32_t code : {3, 1}) {
    s().optValue[1] = kModeWall;
    StartGame(g);
    s().gameState = code;
    Timer2_Timer(g);
    const Surface before = feed(g, 0).surface;
    Timer2_Timer(g);
    EXPECT_EQ(feed(g, 0).surface.pixels, before.pixels) << code;
  }
}

TEST_F(Result, SpaceStartsTheNextGameKeepingTheScores) {
  s().optValue[1] = kModeWall;
  StartGame(g);
  s().gameState = 2;
  Timer2_Timer(g);
  Hold({vk::Space});
  Timer2_Timer(g);
  EXPECT_EQ(s().gameState, 0);
  EXPECT_EQ(s().score[1], 1);
  EXPECT_EQ(Label6(g, 1).text, "1");
  EXPECT_FALSE(Label3(g, 0).visible);
  EXPECT_EQ(g.win.timer(Timer1).interval, 50);
  EXPECT_EQ(g.win.timer(Timer2).interval, 0);
}

TEST_F(Result, KeysAreReadFromTheSecondTickOn) {
  s().optValue[1] = kModeSolo;
  StartGame(g);
  s().gameState = 5;
  Hold({vk::Space});
  Timer2_Timer(g);
  EXPECT_EQ(s().gameState, 99) << "the first tick only shows the result";
  Timer2_Timer(g);
  EXPECT_EQ(s().gameState, 0);
  EXPECT_EQ(Label6(g, 1).text, "2") << "the next stage starts";
}

TEST_F(Result, EscapeEmptiesTheCaptionsPrintsTheRingAndShowsTheMenu) {
  s().optValue[1] = kModeSolo;
  StartGame(g);
  s().gameState = 5;
  Timer2_Timer(g);
  const Surface title = titl(g).surface;
  Hold({vk::Escape});
  Timer2_Timer(g);
  EXPECT_EQ(Label3(g, 1).text, "");
  EXPECT_TRUE(Label3(g, 1).visible);
  EXPECT_TRUE(titl(g).visible);
  EXPECT_NE(titl(g).surface.pixels, title.pixels) << "stage 1's number is printed";
  EXPECT_EQ(g.win.timer(Timer2).interval, 0);
  EXPECT_EQ(g.win.timer(Timer3).interval, 100);
}

TEST_F(Result, SpaceAndEscapeTogetherBuildTheGameThenShowTheMenuOverIt) {
  s().optValue[1] = kModeWall;
  StartGame(g);
  s().gameState = 1;
  Timer2_Timer(g);
  Hold({vk::Space, vk::Escape});
  Timer2_Timer(g);
  EXPECT_EQ(s().gameState, 0);
  EXPECT_EQ(g.win.timer(Timer1).interval, 0);
  EXPECT_EQ(g.win.timer(Timer3).interval, 100);
  EXPECT_TRUE(titl(g).visible);
}

}  // namespace
}  // namespace vorlix
