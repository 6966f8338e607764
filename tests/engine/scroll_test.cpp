// Scrolling and the end of a game: the scroll counter, ring turns, the pushed-out test, the
// give-up keys, Escape and the hand-off to the result screen.
#include <vector>

#include "play_fixture.h"

namespace vorlix {
namespace {

struct Scrolling : testing::Play {
  void StartScrolling(int16_t mode, int16_t delay) {
    Start(mode);
    s().scrollDelay = delay;
  }
};

TEST_F(Scrolling, WithDelayZeroEveryTickScrollsAndTheFirstTurnComesOnTick41) {
  StartScrolling(kModeWall, 0);
  for (int tick = 1; tick <= 40; ++tick) {
    Tick();
    ASSERT_EQ(s().scrollPos, tick);
    ASSERT_EQ(s().ringTop, 16);
  }
  Tick();
  EXPECT_EQ(s().ringTop, 15);
  EXPECT_EQ(s().scrollPos, 1);
  EXPECT_EQ(s().posY[0], 5);
  EXPECT_EQ(s().posY[1], 5);
}

TEST_F(Scrolling, DelayNScrollsOnTickNPlusOneAndEveryNPlusOneAfter) {
  StartScrolling(kModeWall, 3);
  int steps = 0;
  for (int tick = 1; tick <= 20; ++tick) {
    const int32_t before = s().scrollPos;
    Tick();
    if (s().scrollPos != before) {
      ++steps;
      EXPECT_EQ(tick % 4, 0) << "tick " << tick;
    }
  }
  EXPECT_EQ(steps, 5);
}

TEST_F(Scrolling, RingTopRunsDownToZeroThenFromFifteenAndSixteenTurnsRestoreTheView) {
  StartScrolling(kModeWall, 0);
  // Keep the holes safe: the test is about the ring.
  std::vector<int16_t> tops;
  for (int turn = 0; turn < 18; ++turn) {
    for (int i = 0; i < 40; ++i) {
      s().posY[0] = 4;
      s().posY[1] = 4;
      Tick();
    }
    tops.push_back(s().ringTop);
  }
  const std::vector<int16_t> expected = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15};
  // The first 40 ticks reach scrollPos 40 without a turn; each later block of 40 turns once.
  EXPECT_EQ(tops, expected);
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(s().rowMap[k], s().rowMap[k + 16]);
}

TEST_F(Scrolling, TurnDrawsTheEnteringRowAndEachStepMovesTheWellOnePixel) {
  StartScrolling(kModeWall, 0);
  for (int c = 0; c <= 4; ++c) s().board[s().rowMap[15]][c] = static_cast<int16_t>(c);
  DrawBoards(g);
  const Surface before = feed(g, 1).surface;
  Tick();
  // The copy is 359 rows high: rows 0..358 move to 1..359.
  for (int32_t y = 1; y < 360; ++y)
    for (int32_t x = 0; x < 201; ++x) ASSERT_EQ(feed(g, 1).surface.At(x, y), before.At(x, y - 1));
  for (int32_t x = 0; x < 201; ++x) EXPECT_EQ(feed(g, 1).surface.At(x, 0), before.At(x, 0)) << "the top line stays";
  Tick(40);  // the 41st step turns the ring
  ASSERT_EQ(s().ringTop, 15);
  // The new window row 0 of player 0 is ring row 15, drawn at y 0 and moved to y 1.
  for (int c = 0; c <= 4; ++c) EXPECT_TRUE(testing::ShowsTile(g, feed(g, 0).surface, c, 40 * c, 1)) << c;
}

TEST_F(Scrolling, SinglePlayerScrollMovesOnlyPlayerOnesHoleAndDrawsBothWells) {
  Start(kModeSolo);
  EXPECT_EQ(s().posY[0], 4);
  s().scrollDelay = 0;
  s().scrollPos = 40;
  Tick();
  EXPECT_EQ(s().posY[0], 4);
  EXPECT_EQ(s().posY[1], 5);
}

struct EndCase {
  const char* name;
  int16_t mode;
  int row0, row1;          // window rows of the idle holes before a turn
  std::vector<int> keys;   // held on the tick
  int32_t expected;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndTests : public Scrolling, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTests, DecideTheEndCodeOfTheTick) {
  const EndCase& c = GetParam();
  StartScrolling(c.mode, 0);
  if (c.mode != kModeSolo) PlaceHole(0, 2, c.row0);
  PlaceHole(1, 2, c.row1);
  s().scrollPos = 40;  // the next scroll step turns the ring
  for (int k : c.keys) Form_KeyDown(g, static_cast<int16_t>(k));
  Tick();
  EXPECT_EQ(s().gameState, c.expected);
  EXPECT_EQ(g.win.timer(Timer1).interval, c.expected ? 0 : 50);
  EXPECT_EQ(g.win.timer(Timer2).interval, c.expected ? 50 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndTests,
    ::testing::Values(EndCase{"nobody_out", kModeWall, 6, 6, {}, 0}, EndCase{"player_1_out", kModeWall, 6, 7, {}, 1},
                      EndCase{"player_0_out", kModeWall, 7, 3, {}, 2}, EndCase{"both_out_is_a_draw", kModeWall, 7, 7, {}, 3},
                      EndCase{"solo_out_is_game_over", kModeSolo, 4, 7, {}, 1},
                      EndCase{"p_gives_up_for_player_1", kModeWall, 4, 4, {vk::P}, 7},
                      EndCase{"t_gives_up_for_player_0", kModeBingo, 4, 4, {vk::T}, 8},
                      EndCase{"p_and_t_give_8", kModeWall, 4, 4, {vk::P, vk::T}, 8},
                      EndCase{"give_up_overrides_a_push_out", kModeWall, 7, 4, {vk::P}, 7},
                      EndCase{"solo_p_gives_up", kModeSolo, 4, 4, {vk::P}, 7},
                      EndCase{"solo_t_does_nothing", kModeSolo, 4, 4, {vk::T}, 0}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST_F(Scrolling, AMovingHoleIsNotOutUntilItsMoveEnds) {
  const struct {
    const char* name;
    int key;
    int startX, startY;
    int32_t endState;
  } cases[] = {{"up from row 7 ends on row 7", vk::Down, 2, 7, 0},
               {"sideways on row 7 ends on row 8", vk::Left, 2, 7, 1},
               {"down from row 6 ends on row 8", vk::Up, 2, 6, 1}};
  for (const auto& c : cases) {
    StartScrolling(kModeSolo, 30000);
    PlaceHole(1, c.startX, c.startY);
    Press({c.key});  // tick n: the swap
    s().scrollDelay = 0;
    s().scrollCount = 1;
    s().scrollPos = 40;
    Tick();  // n + 1: the ring turns during the slide
    s().scrollDelay = 30000;
    EXPECT_EQ(s().gameState, 0) << c.name;
    Tick(3);  // n + 2, n + 3, and the settling tick n + 4 ends the move
    EXPECT_EQ(s().gameState, c.endState) << c.name;
  }
}

TEST_F(Scrolling, ABingoOnThePushOutTickStands) {
  Start(kModeBingo);
  PlaceHole(0, 2, 7);
  PlaceHole(1, 2, 4);
  for (int col = 0; col <= 4; ++col) Put(1, col, 3, 30);
  Put(1, 2, 3, 21);
  Put(1, 3, 4, 21);
  Put(1, 2, 2, 21);
  Press({vk::Left});
  Tick(3);
  s().scrollDelay = 0;
  s().scrollCount = 1;
  s().scrollPos = 40;
  Tick();  // settling: bingo for player 1; the same tick's turn pushes player 0 out
  EXPECT_EQ(s().posY[0], 8);
  EXPECT_EQ(s().gameState, 5);
}

TEST_F(Scrolling, AGiveUpHeldAtTheStartEndsTheGameOnItsFirstTick) {
  Start(kModeWall);
  Hold({vk::T});
  Tick();
  EXPECT_EQ(s().gameState, 8);
}

TEST_F(Scrolling, EscapeDuringPlayReturnsToTheMenuAndDropsTheGame) {
  Start(kModeWall);
  g.win.SetText(Label3(g, 0), "W I N");
  Hold({vk::Escape});
  Tick();
  EXPECT_EQ(s().gameState, 0);
  EXPECT_EQ(g.win.timer(Timer1).interval, 0);
  EXPECT_EQ(g.win.timer(Timer2).interval, 0);
  EXPECT_EQ(g.win.timer(Timer3).interval, 100);
  EXPECT_TRUE(menu(g, 0).visible);
  EXPECT_TRUE(menu(g, 1).visible);
  EXPECT_TRUE(titl(g).visible);
  EXPECT_EQ(Label3(g, 0).text, "");
}

TEST_F(Scrolling, OnTheEndTickTheResultTakesPrecedenceOverEscape) {
  Start(kModeWall);
  Hold({vk::Escape, vk::P});
  Tick();
  EXPECT_EQ(s().gameState, 7);
  EXPECT_EQ(g.win.timer(Timer2).interval, 50);
  EXPECT_EQ(g.win.timer(Timer3).interval, 0) << "only one timer runs";
  EXPECT_FALSE(titl(g).visible);
  // The result screen counts the result, then handles the still-held Escape on its next tick.
  Timer2_Timer(g);
  EXPECT_EQ(s().score[0], 1);
  Timer2_Timer(g);
  EXPECT_TRUE(titl(g).visible);
  EXPECT_EQ(g.win.timer(Timer3).interval, 100);
  EXPECT_EQ(g.win.timer(Timer2).interval, 0);
}

}  // namespace
}  // namespace vorlix
