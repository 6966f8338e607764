// Keys on the virtual clock: a key tapped between two ticks acts on the next tick exactly once,
// while keys held across ticks keep acting as they always did.
#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"

namespace vorlix {
namespace {

// One key event at a virtual time (ms after Form_Load). A key of 0 with kind 'f' is a focus loss.
struct Event {
  int64_t at;
  char kind;  // 'd' press, 'u' release, 'f' the window loses the keyboard
  int key;
};

// The menu ticks at 100, 200, 300, ... ms; the first tick only redraws, the cursor starts on line 1.
struct MenuCase {
  std::string name;
  std::vector<Event> events;
  int16_t cursor;      // menuCursor afterwards
  int16_t setting;     // optValue(4) afterwards (20 at start)
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MenuTaps : public ::testing::TestWithParam<MenuCase> {};

void Play(Game& g, const std::vector<Event>& events) {
  for (const Event& e : events) {
    AdvanceTo(g, e.at);
    if (e.kind == 'd') Form_KeyDown(g, static_cast<int16_t>(e.key));
    if (e.kind == 'u') Form_KeyUp(g, static_cast<int16_t>(e.key));
    if (e.kind == 'f') Form_LostFocus(g);
  }
}

std::vector<Event> Taps(int key, int64_t first, int64_t apart, int count, int64_t hold = 10) {
  std::vector<Event> out;
  for (int i = 0; i < count; ++i) {
    out.push_back({first + apart * i, 'd', key});
    out.push_back({first + apart * i + hold, 'u', key});
  }
  return out;
}

std::vector<Event> Join(std::vector<Event> a, const std::vector<Event>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_P(MenuTaps, CursorAndValueAfterTheKeys) {
  Game g;
  g.clockBase = 1;
  Form_Load(g);
  Play(g, GetParam().events);
  AdvanceTo(g, 2000);
  EXPECT_EQ(g.s.menuCursor, GetParam().cursor);
  EXPECT_EQ(g.s.optValue[4], GetParam().setting);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(g.s.keyState[k], 0) << "key " << k << " still held";
}

const int D = vk::Down, R = vk::Right;

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuTaps,
    ::testing::Values(
        MenuCase{"TapShorterThanATickActsOnce", Taps(D, 130, 0, 1), 2, 20},
        MenuCase{"TapOfFiftyMillisecondsActsOnce", Taps(D, 130, 0, 1, 50), 2, 20},
        MenuCase{"FiveTapsApartMoveFiveLines", Taps(D, 130, 150, 5), 6, 20},
        MenuCase{"FiveTapsOfRightOnLineFourRaiseItByFive", Join(Taps(D, 130, 100, 3), Taps(R, 430, 150, 5)), 4, 25},
        MenuCase{"PressReleasePressWithinATickThenHeldActsOnEveryTick",
                 {{130, 'd', D}, {140, 'u', D}, {150, 'd', D}, {380, 'u', D}}, 3, 20},
        MenuCase{"TwoTapsWithinOneTickActOnce", {{130, 'd', D}, {140, 'u', D}, {150, 'd', D}, {160, 'u', D}}, 2, 20},
        MenuCase{"HeldAcrossTicksActsOnEachTickItIsHeld", {{150, 'd', D}, {350, 'u', D}}, 3, 20},
        MenuCase{"RepeatJustBeforeTheReleaseAddsNoTick",
                 {{150, 'd', D}, {250, 'd', D}, {340, 'd', D}, {345, 'u', D}}, 3, 20},
        MenuCase{"BothKeysOfOneDirectionTappedTogetherMoveTwoLines",
                 {{130, 'd', vk::X}, {131, 'd', D}, {140, 'u', vk::X}, {141, 'u', D}}, 3, 20},
        MenuCase{"OppositeTapsWithinOneTickCancel", {{130, 'd', D}, {135, 'u', D}, {136, 'd', vk::Up}, {140, 'u', vk::Up}},
                 1, 20},
        MenuCase{"FocusLossDropsATapNotYetSeen", {{130, 'd', D}, {140, 'u', D}, {150, 'f', 0}}, 1, 20},
        MenuCase{"FocusLossReleasesEveryHeldKeyAtOnce",
                 {{150, 'd', D}, {160, 'd', vk::X}, {250, 'f', 0}}, 3, 20}),
    [](const ::testing::TestParamInfo<MenuCase>& p) { return p.param.name; });

using KeyTap = testing::StartedGame;

TEST_F(KeyTap, ATapStaysHeldUntilOneTickHasRunThenIsReleased) {
  AdvanceTo(g, 130);
  Form_KeyDown(g, vk::Down);
  Form_KeyDown(g, 200);  // a key no screen uses is kept the same way
  AdvanceTo(g, 140);
  Form_KeyUp(g, vk::Down);
  Form_KeyUp(g, 200);
  EXPECT_EQ(s().keyState[vk::Down], 1);
  EXPECT_EQ(s().keyState[200], 1);
  AdvanceTo(g, 199);
  EXPECT_EQ(s().keyState[vk::Down], 1);
  AdvanceTo(g, 200);
  EXPECT_EQ(s().menuCursor, 2);
  EXPECT_EQ(s().keyState[vk::Down], 0);
  EXPECT_EQ(s().keyState[200], 0);
  // A key that a tick has seen is released at once.
  Form_KeyDown(g, vk::Down);
  AdvanceTo(g, 300);
  Form_KeyUp(g, vk::Down);
  EXPECT_EQ(s().keyState[vk::Down], 0);
  EXPECT_EQ(s().menuCursor, 3);
}

// Stage 1: the hole at column 2 of window row 4 with empty cells on both sides.
struct PlayTaps : testing::StartedGame {
  void SetUp() override {
    StartedGame::SetUp();
    AdvanceTo(g, 100);  // the first menu tick; line 1 shows VORLIX, stage 1
  }
};

TEST_F(PlayTaps, ATapShorterThanATickMovesOnceAndATapWithTheStartKeyActsOnTheMenuOnly) {
  // Space and Right tapped within the tick that starts the game: Right raises the mode on the
  // menu tick (VORLIX -> WALL) and is gone before the first play tick.
  Form_KeyDown(g, vk::Right);
  Form_KeyDown(g, vk::Space);
  AdvanceTo(g, 110);
  Form_KeyUp(g, vk::Right);
  Form_KeyUp(g, vk::Space);
  AdvanceTo(g, 200);
  ASSERT_EQ(g.win.timer(Timer1).interval, 50);
  EXPECT_EQ(s().optValue[1], kModeWall);
  const int16_t x0 = s().posX[1], y0 = s().posY[1];
  AdvanceTo(g, 400);
  EXPECT_EQ(s().phase[1], 0);
  EXPECT_EQ(s().posX[1], x0);
  EXPECT_EQ(s().posY[1], y0);
}

TEST_F(PlayTaps, TapsSpacedBeyondTheMoveTimeEachMakeOneMove) {
  Form_KeyDown(g, vk::Space);
  AdvanceTo(g, 110);
  Form_KeyUp(g, vk::Space);
  AdvanceTo(g, 200);  // VORLIX stage 1 starts; play ticks at 250, 300, ...
  ASSERT_EQ(s().posX[1], 2);
  // Left moves the hole right, Right moves it left: two to the edge, then four back.
  const struct {
    int key;
    int16_t x;
  } taps[] = {{vk::Left, 3}, {vk::Left, 4}, {vk::Right, 3}, {vk::Right, 2}, {vk::Right, 1}, {vk::Right, 0}};
  int64_t t = 210;
  for (const auto& tap : taps) {
    AdvanceTo(g, t);
    Form_KeyDown(g, static_cast<int16_t>(tap.key));
    AdvanceTo(g, t + 10);
    Form_KeyUp(g, static_cast<int16_t>(tap.key));
    t += 300;  // a move takes five ticks
    AdvanceTo(g, t - 1);
    EXPECT_EQ(s().posX[1], tap.x) << "tap at " << t - 300;
    EXPECT_EQ(s().phase[1], 0);
  }
  // Press, release and press again within one tick, then let go before the move ends: one move.
  AdvanceTo(g, t);
  Form_KeyDown(g, vk::Left);
  Form_KeyUp(g, vk::Left);
  Form_KeyDown(g, vk::Left);
  AdvanceTo(g, t + 60);
  Form_KeyUp(g, vk::Left);
  AdvanceTo(g, t + 300);
  EXPECT_EQ(s().posX[1], 1);
}

}  // namespace
}  // namespace vorlix
