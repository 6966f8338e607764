// The lockstep scheduler on two games wired by hand: keys act at clock + delay on both, ticks wait
// for the peer's horizon and are never skipped, the keyboard means one player's keys, and a
// peer that goes releases what it held.
#include <gtest/gtest.h>

#include "driver.h"
#include "lockstep.h"
#include "screens.h"
#include "state_hash.h"

namespace vorlix::net {
namespace {

TEST(NetLockstep, KeyboardMeansThisMachinesPlayer) {
  const struct {
    int vk, left, right;
  } cases[] = {
      {vk::Up, vk::W, vk::Up},       {vk::W, vk::W, vk::Up},        {vk::Down, vk::X, vk::Down},
      {vk::X, vk::X, vk::Down},      {vk::Left, vk::A, vk::Left},   {vk::A, vk::A, vk::Left},
      {vk::Right, vk::D, vk::Right}, {vk::D, vk::D, vk::Right},     {vk::T, vk::T, vk::P},
      {vk::P, vk::T, vk::P},         {vk::Space, vk::Space, vk::Space}, {vk::Escape, vk::Escape, vk::Escape},
      {vk::K, vk::K, vk::K},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyForSide(static_cast<int16_t>(c.vk), Side::Left), c.left) << c.vk;
    EXPECT_EQ(KeyForSide(static_cast<int16_t>(c.vk), Side::Right), c.right) << c.vk;
  }
}

// Two lockstep games whose messages the test carries by hand.
struct Wired : ::testing::Test {
  Game a, b;
  std::unique_ptr<Lockstep> la, lb;
  void SetUp() override {
    a.clockBase = b.clockBase = 42;
    Form_Load(a);
    Form_Load(b);
    la = std::make_unique<Lockstep>(a, 100, Side::Left);
    lb = std::make_unique<Lockstep>(b, 100, Side::Right);
  }
  // Both clocks at t; each learns the other's horizon; both play.
  void Both(int64_t t) {
    la->SetClock(t);
    lb->SetClock(t);
    la->PeerHorizon(lb->localHorizon());
    lb->PeerHorizon(la->localHorizon());
    la->Advance();
    lb->Advance();
  }
  void Press(Lockstep& from, Lockstep& to, int vk, bool down) {
    if (const auto k = from.Local(static_cast<int16_t>(vk), down)) to.Peer(*k);
  }
};

TEST_F(Wired, AKeyActsAtClockPlusDelayOnBothMachines) {
  Both(250);
  Press(*la, *lb, vk::Up, true);  // the left player's Up is W
  Both(349);
  EXPECT_EQ(a.s.keyState[vk::W], 0);
  EXPECT_EQ(b.s.keyState[vk::W], 0);
  Both(350);
  EXPECT_EQ(a.s.keyState[vk::W], 1);
  EXPECT_EQ(b.s.keyState[vk::W], 1);
  EXPECT_EQ(a.s.keyState[vk::Up], 0);
  ASSERT_EQ(la->applied().size(), 1u);
  EXPECT_EQ(la->applied()[0].time, 350);
  EXPECT_EQ(lb->applied()[0].time, 350);
  // A repeat, or a second key of the same meaning, sends nothing; the last one released does.
  EXPECT_FALSE(la->Local(vk::Up, true));
  EXPECT_FALSE(la->Local(vk::W, true));
  EXPECT_FALSE(la->Local(vk::Up, false));
  EXPECT_TRUE(la->Local(vk::W, false));
}

TEST_F(Wired, KeysOfBothSidesAtOneTimeApplyInOneOrder) {
  Both(100);
  // Space from both at the same clock: held while either holds it.
  Press(*la, *lb, vk::Space, true);
  Press(*lb, *la, vk::Space, true);
  Both(250);
  Press(*lb, *la, vk::Space, false);
  Both(400);
  EXPECT_EQ(a.s.keyState[vk::Space], 1);
  Press(*la, *lb, vk::Space, false);
  Both(600);
  EXPECT_EQ(a.s.keyState[vk::Space], 0);
  ASSERT_EQ(la->applied().size(), lb->applied().size());
  for (size_t i = 0; i < la->applied().size(); ++i) {
    EXPECT_EQ(la->applied()[i].time, lb->applied()[i].time);
    EXPECT_EQ(la->applied()[i].code, lb->applied()[i].code);
  }
  EXPECT_EQ(HashGame(a).parts, HashGame(b).parts);
}

TEST_F(Wired, AReleaseAndAPressOfOneMillisecondApplyLeftPlayerFirstOnBoth) {
  // Space held by the left player; at one millisecond it lets go and the right player presses it.
  // Left first, Space goes up and down again at that millisecond on both machines; each taking its
  // own key first, the right player's machine would see no change at all.
  for (const bool leftReleases : {true, false}) {
    SetUp();
    Lockstep& holder = leftReleases ? *la : *lb;
    Lockstep& other = leftReleases ? *lb : *la;
    Both(100);
    Press(holder, other, vk::Space, true);
    Both(300);
    Press(holder, other, vk::Space, false);
    Press(other, holder, vk::Space, true);
    Both(600);
    ASSERT_EQ(la->applied().size(), lb->applied().size()) << leftReleases;
    for (size_t i = 0; i < la->applied().size(); ++i) {
      EXPECT_EQ(la->applied()[i].time, lb->applied()[i].time) << leftReleases << " " << i;
      EXPECT_EQ(la->applied()[i].down, lb->applied()[i].down) << leftReleases << " " << i;
    }
    // Left first: the left player's key decides what happens first at 400.
    const std::vector<bool> downs = leftReleases ? std::vector<bool>{true, false, true} : std::vector<bool>{true};
    ASSERT_EQ(la->applied().size(), downs.size()) << leftReleases;
    for (size_t i = 0; i < downs.size(); ++i) EXPECT_EQ(la->applied()[i].down, downs[i]) << leftReleases << " " << i;
    EXPECT_EQ(HashGame(a).parts, HashGame(b).parts) << leftReleases;
  }
}

TEST_F(Wired, TicksWaitForThePeerAndAreNeverSkipped) {
  // The menu ticks every 100 ms. Without word from b, a plays only up to b's last horizon.
  Both(50);
  la->SetClock(1000);
  la->Advance();
  EXPECT_EQ(la->processed(), lb->localHorizon() - 1);
  const int64_t waitedOnce = la->waitedTicks();
  EXPECT_EQ(waitedOnce, 1);
  la->Advance();
  EXPECT_EQ(la->waitedTicks(), waitedOnce) << "one tick waiting counts once";
  // Word arrives: every tick up to the clock runs, none twice.
  lb->SetClock(1000);
  la->PeerHorizon(lb->localHorizon());
  la->Advance();
  EXPECT_EQ(la->processed(), 1000);
  EXPECT_EQ(la->ticks(), 10);
  lb->PeerHorizon(la->localHorizon());
  lb->Advance();
  EXPECT_EQ(lb->ticks(), 10);
  EXPECT_EQ(lb->waitedTicks(), 0);
  EXPECT_EQ(HashGame(a).parts, HashGame(b).parts);
}

TEST_F(Wired, WholeSecondsAreReportedOnceEach) {
  std::vector<int64_t> seconds;
  la->onSecond = [&](int64_t s) { seconds.push_back(s); };
  for (int64_t t = 0; t <= 3500; t += 7) Both(t);
  EXPECT_EQ(seconds, (std::vector<int64_t>{1000, 2000, 3000}));
}

TEST_F(Wired, APeerThatGoesHasItsKeysReleasedAndTheKeyboardSteersBoth) {
  Both(100);
  Press(*lb, *la, vk::Left, true);  // right player's Left
  Press(*la, *lb, vk::Right, true);  // left player's Right is D
  Both(300);
  EXPECT_EQ(a.s.keyState[vk::Left], 1);
  EXPECT_EQ(a.s.keyState[vk::D], 1);
  la->PeerGone();
  EXPECT_EQ(a.s.keyState[vk::Left], 0) << "the peer's key is released at once";
  la->SetClock(310);
  la->Advance();
  EXPECT_EQ(a.s.keyState[vk::D], 0) << "the keyboard's keys are released as their meaning changes";
  // No more waiting for the peer, and the arrow keys are the right player's again, at once.
  la->SetClock(2000);
  la->Advance();
  EXPECT_EQ(la->processed(), 2000);
  ASSERT_TRUE(la->Local(vk::Up, true));
  la->Advance();
  EXPECT_EQ(a.s.keyState[vk::Up], 1);
  EXPECT_EQ(a.s.keyState[vk::W], 0);
}

TEST(NetHash, SeesTheRecordTheTimersTheKeyTapsAndTheWordsButNoPictures) {
  Game a, b;
  a.clockBase = b.clockBase = 9;
  Form_Load(a);
  Form_Load(b);
  AdvanceTo(a, 300);
  AdvanceTo(b, 300);
  const GameHash same = HashGame(a);
  ASSERT_EQ(same.parts, HashGame(b).parts);
  const struct {
    const char* name;
    void (*change)(Game&);
    const char* parts;  // the parts named as differing; "" for a change the hash must not see
  } changes[] = {
      {"a board cell", [](Game& g) { g.s.board[5][2] ^= 1; }, "board"},
      {"a held key", [](Game& g) { g.s.keyState[200] = 1; }, "keys"},
      {"the menu cursor", [](Game& g) { g.s.menuCursor++; }, "options"},
      {"an option text", [](Game& g) { g.s.optText[1][1] += "!"; }, "options"},
      {"a timer", [](Game& g) { g.win.SetInterval(Timer2, 50); }, "timers"},
      {"a label's text", [](Game& g) { g.win.SetText(Label5(g, 0), "X"); }, "screen"},
      {"a panel shown", [](Game& g) { g.win.SetVisible(titl(g), !titl(g).visible); }, "screen"},
      {"the start-up permutation", [](Game& g) { std::swap(g.tileOrder[0], g.tileOrder[1]); }, "start"},
      {"a tap no tick has seen", [](Game& g) { g.keyUnread[vk::Space] = 1; }, "keys"},
      {"a tap already let go", [](Game& g) { g.keyLetGo[vk::Space] = 1; }, "keys"},
      {"the scroll and a hole", [](Game& g) { g.s.scrollPos++; g.s.posX[1]++; }, "scroll, holes"},
      // Two builds may draw a picture differently and still play alike.
      {"a pixel of a picture", [](Game& g) { titl(g).surface.At(100, 100) ^= 0x010101; }, ""},
      {"a pixel of the tile sheet", [](Game& g) { work(g).surface.At(3, 3) ^= 0x010101; }, ""},
  };
  for (const auto& c : changes) {
    Game m;
    m.clockBase = 9;
    Form_Load(m);
    AdvanceTo(m, 300);
    c.change(m);
    const GameHash h = HashGame(m);
    EXPECT_EQ(DifferingParts(h.parts, same.parts), c.parts) << c.name;
    EXPECT_EQ(h.total() != same.total(), *c.parts != 0) << c.name;
  }
}

}  // namespace
}  // namespace vorlix::net
