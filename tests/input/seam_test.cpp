// The input seam on the virtual clock: timing against the ticks, ownership, shared keys, focus
// loss, sources leaving, and what its observers see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "input_seam.h"
#include "screens.h"

namespace vorlix::input {
namespace {

// Every change as "time kind key/value source", and the start.
struct Log : Observer {
  std::vector<std::string> lines;
  void Started(int64_t at, int64_t reading, const std::vector<float>& queued, const std::string&) override {
    lines.push_back(std::to_string(at) + " start " + std::to_string(reading) + " " + std::to_string(queued.size()));
  }
  void Applied(const Change& c) override {
    static const char* kKinds[] = {"down", "up", "seed", "random"};
    const int64_t value = c.kind == Change::Kind::Seed     ? c.seed
                          : c.kind == Change::Kind::Random ? static_cast<int64_t>(c.draws.size())
                                                           : c.key;
    lines.push_back(std::to_string(c.at) + " " + kKinds[static_cast<int>(c.kind)] + " " + std::to_string(value) +
                    " @" + std::to_string(c.source));
  }
};

Event Press(int64_t at, SourceId s, int key) { return KeyEvent(at, s, EventKind::Press, static_cast<int16_t>(key)); }
Event Release(int64_t at, SourceId s, int key) { return KeyEvent(at, s, EventKind::Release, static_cast<int16_t>(key)); }
Event Focus(int64_t at) { return KeyEvent(at, kKeyboard, EventKind::FocusLost); }
Event Leave(int64_t at, SourceId s) { return KeyEvent(at, s, EventKind::Leave); }

struct Seam : ::testing::Test {
  Game g;
  InputSeam seam{g};
  Log log;
  void SetUp() override {
    seam.AddObserver(&log);
    seam.Start(1);
    log.lines.clear();
  }
  // What the seam holds; the game's keyState follows it, but a tap stays in it until a tick ran.
  bool Holds(int key) const { return seam.Held(static_cast<int16_t>(key)); }
  bool GameHolds(int key) const { return g.s.keyState[key] != 0; }
};

// The menu ticks every 100 ms and moves its cursor while X is held: the cursor says which ticks
// saw the key.
TEST_F(Seam, EventsFallBetweenTheTicksAtTheirTimesAndATickOfTheSameMsComesFirst) {
  struct Case {
    int64_t press, release;
    int cursorAt250, cursorAt450;
  } const cases[] = {
      {150, 250, 2, 2},  // seen by the tick at 200 only
      {200, 250, 1, 2},  // after the tick at 200, let go before 300: a tap, held for the tick at 300
      {199, 400, 2, 4},  // ticks 200 and 300 see it; the tick at 400 runs before the release
      {50, 350, 3, 4},   // 100, 200, 300
  };
  for (const Case& c : cases) {
    Game game;
    InputSeam s(game);
    s.Start(1);
    s.Post(Press(c.press, kKeyboard, vk::X));
    s.Post(Release(c.release, kKeyboard, vk::X));
    s.AdvanceTo(250);
    EXPECT_EQ(game.s.menuCursor, c.cursorAt250) << c.press << ".." << c.release;
    EXPECT_EQ(game.win.now(), 250);
    s.AdvanceTo(450);
    EXPECT_EQ(game.s.menuCursor, c.cursorAt450) << c.press << ".." << c.release;
  }
}

TEST_F(Seam, ItsGameMatchesTheSameCallsMadeDirectly) {
  // Two players' keys and a start through the real menu; both games must agree tick by tick.
  const struct {
    int64_t at;
    bool down;
    int key;
  } script[] = {{120, true, vk::Right}, {230, false, vk::Right}, {260, true, vk::Space}, {330, false, vk::Space},
                {400, true, vk::Left},  {410, true, vk::A},      {520, false, vk::Left},  {600, false, vk::A}};
  Game direct;
  direct.clockBase = 1;
  Form_Load(direct);
  for (const auto& e : script) seam.Post(e.down ? Press(e.at, kKeyboard, e.key) : Release(e.at, kKeyboard, e.key));
  size_t next = 0;
  for (int64_t t = 50; t <= 1500; t += 50) {
    seam.AdvanceTo(t);
    for (; next < std::size(script) && script[next].at <= t; ++next) {
      vorlix::AdvanceTo(direct, script[next].at);
      if (script[next].down) Form_KeyDown(direct, static_cast<int16_t>(script[next].key));
      else Form_KeyUp(direct, static_cast<int16_t>(script[next].key));
    }
    vorlix::AdvanceTo(direct, t);
    ASSERT_EQ(g.s.keyState, direct.s.keyState) << t;
    ASSERT_EQ(g.s.gameState, direct.s.gameState) << t;
    ASSERT_EQ(g.s.board, direct.s.board) << t;
    ASSERT_EQ(g.s.scrollPos, direct.s.scrollPos) << t;
  }
  EXPECT_EQ(g.s.optValue[1], 1) << "Right moved the mode on";
  EXPECT_TRUE(g.win.timer(Timer1).interval > 0) << "Space started a game";
}

TEST_F(Seam, OnlyAnOwnerPressesAndReleasesAKey) {
  const SourceId cpu = seam.AddSource("computer");
  seam.SetOwner(vk::Left, cpu);
  struct Case {
    SourceId source;
    int key;
    bool held;
  } const cases[] = {
      {kKeyboard, vk::Left, false},  // no longer the keyboard's
      {cpu, vk::Left, true},
      {cpu, vk::Right, false},  // still the keyboard's
      {kKeyboard, vk::Right, true},
  };
  int64_t t = 10;
  for (const Case& c : cases) {
    seam.Post(Press(t, c.source, c.key));
    seam.AdvanceTo(t);
    EXPECT_EQ(Holds(c.key), c.held) << c.source << " presses " << c.key;
    // A release from a source that never held the key changes nothing either.
    const SourceId other = c.source == cpu ? kKeyboard : cpu;
    seam.Post(Release(t + 1, other, c.key));
    seam.AdvanceTo(t + 1);
    EXPECT_EQ(Holds(c.key), c.held) << other << " releases " << c.key;
    seam.Post(Release(t + 2, c.source, c.key));
    seam.AdvanceTo(t + 2);
    EXPECT_FALSE(Holds(c.key));
    t += 10;
  }
  EXPECT_EQ(log.lines, (std::vector<std::string>{"20 down 37 @1", "22 up 37 @1", "40 down 39 @0", "42 up 39 @0"}));
}

TEST_F(Seam, ASharedKeyStaysHeldWhileAnyOfItsOwnersHoldsIt) {
  const SourceId pad = seam.AddSource("pad", {.followsFocus = true});
  seam.ShareKey(vk::Left, pad);
  seam.Post(Press(10, kKeyboard, vk::Left));
  seam.Post(Press(20, pad, vk::Left));
  seam.Post(Press(25, kKeyboard, vk::Left));  // a key repeat
  seam.Post(Release(30, kKeyboard, vk::Left));
  seam.AdvanceTo(30);
  EXPECT_TRUE(Holds(vk::Left));
  seam.Post(Release(40, pad, vk::Left));
  seam.AdvanceTo(40);
  EXPECT_FALSE(Holds(vk::Left));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"10 down 37 @0", "40 up 37 @1"}));
}

TEST_F(Seam, AKeyIsLetGoWhenItsOwnerChangesButNotWhenTheNewOwnerHoldsItToo) {
  const SourceId pad = seam.AddSource("pad");
  seam.ShareKey(vk::Left, pad);
  seam.ShareKey(vk::Right, pad);
  seam.Post(Press(10, kKeyboard, vk::Left));
  seam.Post(Press(10, kKeyboard, vk::Right));
  seam.Post(Press(10, pad, vk::Right));
  seam.AdvanceTo(10);
  seam.SetOwner(vk::Left, pad);   // the keyboard alone held it: released
  seam.SetOwner(vk::Right, pad);  // the pad holds it as well: stays held
  EXPECT_FALSE(Holds(vk::Left));
  EXPECT_TRUE(Holds(vk::Right));
  EXPECT_FALSE(seam.HeldBy(vk::Right, kKeyboard));
  // The keyboard's release of Right is no longer its to give.
  seam.Post(Release(20, kKeyboard, vk::Right));
  seam.AdvanceTo(20);
  EXPECT_TRUE(Holds(vk::Right));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"10 down 37 @0", "10 down 39 @0", "10 up 37 @0"}));
}

TEST_F(Seam, ALeavingSourceLetsGoOfItsKeysAndTheKeyboardGetsThemBack) {
  const SourceId replay = seam.AddSource("replay");
  seam.SetOwnerOfAll(replay);
  seam.Post(Press(10, replay, vk::Up));
  seam.Post(Press(15, kKeyboard, vk::Down));  // ignored while the replay owns it
  seam.Post(Leave(20, replay));
  seam.Post(Press(30, replay, vk::Down));  // after leaving: dropped, even if the id is taken again
  seam.AdvanceTo(25);
  EXPECT_FALSE(seam.Alive(replay));
  EXPECT_EQ(seam.AddSource("next"), replay);
  seam.Post(Press(40, kKeyboard, vk::Down));
  seam.AdvanceTo(50);
  EXPECT_TRUE(seam.Owns(vk::Up, kKeyboard));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"10 down 38 @1", "20 up 38 @1", "40 down 40 @0"}));
}

TEST_F(Seam, FocusLossLetsGoOfTheKeysOfSourcesThatFollowTheFocusOnly) {
  const SourceId pad = seam.AddSource("pad", {.followsFocus = true});
  const SourceId cpu = seam.AddSource("computer");
  seam.SetOwner(vk::A, pad);
  seam.SetOwner(vk::Left, cpu);
  seam.Post(Press(10, kKeyboard, vk::Space));
  seam.Post(Press(10, kKeyboard, vk::W));
  seam.Post(Press(10, pad, vk::A));
  seam.Post(Press(10, cpu, vk::Left));
  seam.Post(Focus(20));
  seam.AdvanceTo(150);  // after a tick, so that the game has let go of the keys no tick had seen
  for (const int k : {vk::Space, vk::W, vk::A}) EXPECT_FALSE(GameHolds(k)) << k;
  EXPECT_TRUE(GameHolds(vk::Left));
  EXPECT_EQ(std::vector<std::string>(log.lines.begin() + 4, log.lines.end()),
            (std::vector<std::string>{"20 up 32 @0", "20 up 87 @0", "20 up 65 @1"}));
}

// Focus loss reaches the game as the releases a recording can hold, so a tap let go just before
// it still acts once on the next tick, in the window and in the recording's replay alike.
TEST_F(Seam, ATapLetGoBeforeFocusLossActsOnceLikeItsRecording) {
  seam.Post(Press(130, kKeyboard, vk::X));
  seam.Post(Release(140, kKeyboard, vk::X));
  seam.Post(Focus(150));
  seam.AdvanceTo(350);
  Game replayed;
  replayed.clockBase = 1;
  Form_Load(replayed);
  vorlix::AdvanceTo(replayed, 130);
  Form_KeyDown(replayed, vk::X);
  vorlix::AdvanceTo(replayed, 140);
  Form_KeyUp(replayed, vk::X);
  vorlix::AdvanceTo(replayed, 350);
  EXPECT_EQ(g.s.menuCursor, 2);
  EXPECT_EQ(replayed.s.menuCursor, g.s.menuCursor);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"130 down 88 @0", "140 up 88 @0"}));
}

TEST_F(Seam, LateEventsApplyNowInPostingOrderAndNextTimeSeesTicksAndEvents) {
  EXPECT_EQ(seam.NextTime(), 100) << "the first menu tick";
  seam.Post(Press(60, kKeyboard, vk::X));
  EXPECT_EQ(seam.NextTime(), 60);
  seam.AdvanceTo(80);
  seam.Post(Release(30, kKeyboard, vk::X));  // stamped in the past
  seam.Post(Press(30, kKeyboard, vk::X));
  EXPECT_EQ(seam.NextTime(), 80) << "due now";
  seam.AdvanceTo(70);  // never back
  EXPECT_EQ(g.win.now(), 80);
  EXPECT_TRUE(Holds(vk::X));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"60 down 88 @0", "80 up 88 @0", "80 down 88 @0"}));
}

TEST_F(Seam, StartSeedAndRandomSetWhatTheGeneratorGives) {
  // Two games started at different virtual times from the same reading draw the same numbers;
  // a Seed event counts from the start, as a script's seed line does.
  Game late;
  vorlix::AdvanceTo(late, 437);
  InputSeam lateSeam(late);
  lateSeam.Start(1);
  EXPECT_EQ(late.tileOrder, g.tileOrder);
  EXPECT_EQ(lateSeam.origin(), 437);
  EXPECT_EQ(late.clockBase + 437, 1);

  for (InputSeam* s : {&seam, &lateSeam}) {
    Event seed = KeyEvent(s->origin() + 500, kKeyboard, EventKind::Seed);
    seed.seed = 77;
    Event draws = KeyEvent(s->origin() + 500, kKeyboard, EventKind::Random);
    draws.draws = {0.5f, 0.25f};
    s->Post(seed);
    s->Post(draws);
    s->AdvanceTo(s->origin() + 600);
  }
  EXPECT_EQ(g.clockBase + 600, 77 + 600);
  EXPECT_EQ(late.clockBase + 437 + 600, 77 + 600);
  EXPECT_EQ(g.rng.Next(), 0.5f);
  EXPECT_EQ(g.rng.Next(), 0.25f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"500 seed 77 @0", "500 random 2 @0"}));
}

}  // namespace
}  // namespace vorlix::input
