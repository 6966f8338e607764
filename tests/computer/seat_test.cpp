// The computer at the keyboard: the menu keys C and L, the caption, the keys it owns while it
// plays and gives back after, the single-player mode it leaves alone, the demonstration.
#include <gtest/gtest.h>

#include <optional>

#include "fixture.h"
#include "input_seam.h"
#include "recorder.h"
#include "script_runner.h"
#include "seat.h"
#include "state_json.h"
#include <sstream>

namespace vorlix::testing {
namespace {

using computer::Side;

// A session as the desktop program runs it: keys first offered to the seat's menu keys, then
// posted to the seam as the keyboard's, time advanced tick by tick with the computers answering.
struct Desk {
  Game g;
  input::InputSeam seam{g};
  std::optional<computer::Seat> seat;

  Desk(Side side, int level, int64_t clock = 77) {
    seam.Start(clock);
    seat.emplace(seam, g, side, level, static_cast<uint64_t>(clock));
  }
  // True when the seat kept the key from the game.
  bool Key(int16_t k, bool down) {
    if (seat->MenuKey(k, down, false)) return true;
    seam.Post(input::KeyEvent(seam.now(), input::kKeyboard, down ? input::EventKind::Press : input::EventKind::Release, k));
    seat->AdvanceTo(seam.now());
    return false;
  }
  void Wait(int64_t ms) { seat->AdvanceTo(seam.now() + ms); }
  void Tap(int16_t k) {
    Key(k, true);
    Wait(100);
    Key(k, false);
  }
  // From the menu: the mode by D presses, then Space.
  void StartGame(int16_t mode) {
    for (int i = 0; i < mode; ++i) Tap(vk::D);
    Tap(vk::Space);
  }
  bool Playing() const { return g.win.timer(Timer1).interval > 0; }
  bool OnMenu() const { return g.win.timer(Timer3).interval > 0; }
};

TEST(Seat, MenuKeysCycleTheChoiceAndNeverReachTheGame) {
  Desk d(Side::None, 3);
  const int16_t C = computer::kChooseSide, L = computer::kChooseLevel;
  const struct {
    int16_t key;
    Side side;
    int level;
    const char* caption;
  } kSteps[] = {
      {C, Side::Left, 3, "vorlix Ver.0.99 - computer: left, level 3"},
      {C, Side::Right, 3, "vorlix Ver.0.99 - computer: right, level 3"},
      {L, Side::Right, 4, "vorlix Ver.0.99 - computer: right, level 4"},
      {C, Side::Both, 4, "vorlix Ver.0.99 - computer: both, level 4"},
      {L, Side::Both, 5, "vorlix Ver.0.99 - computer: both, level 5"},
      {L, Side::Both, 1, "vorlix Ver.0.99 - computer: both, level 1"},
      {C, Side::None, 1, "vorlix Ver.0.99"},
      {L, Side::None, 2, "vorlix Ver.0.99"},
      {C, Side::Left, 2, "vorlix Ver.0.99 - computer: left, level 2"},
  };
  EXPECT_EQ(computer::Caption(d.seat->side(), d.seat->level()), "vorlix Ver.0.99");
  const GameState before = d.g.s;
  for (const auto& step : kSteps) {
    EXPECT_TRUE(d.Key(step.key, true));
    d.Wait(150);  // a held key's menu ticks see nothing of it
    EXPECT_TRUE(d.Key(step.key, false));
    EXPECT_EQ(d.seat->side(), step.side);
    EXPECT_EQ(d.seat->level(), step.level);
    EXPECT_EQ(computer::Caption(d.seat->side(), d.seat->level()), step.caption);
    EXPECT_EQ(d.g.s.keyState[step.key], 0);
  }
  // A repeat of a held key changes nothing; the menu itself never moved.
  EXPECT_TRUE(d.seat->MenuKey(C, true, true));
  EXPECT_EQ(d.seat->side(), Side::Left);
  EXPECT_EQ(d.g.s.optValue, before.optValue);
  EXPECT_EQ(d.g.s.menuCursor, before.menuCursor);
  // Away from the menu the two keys are the game's like any other.
  d.StartGame(kModeWall);
  ASSERT_TRUE(d.Playing());
  EXPECT_FALSE(d.Key(C, true));
  EXPECT_EQ(d.g.s.keyState[C], 1);
  EXPECT_EQ(d.seat->side(), Side::Left);
}

// The computer plays the left well: the keyboard's W A D X change nothing while it plays (a game
// with them pressed all along equals one without), the arrows still move the right well, and once
// the game is left the keyboard's A acts again; a pad that shared the key before shares it again.
TEST(Seat, OwnsItsPlayersKeysWhileItPlaysAndGivesThemBack) {
  Desk quiet(Side::Left, 3), pressed(Side::Left, 3);
  const input::SourceId pad = pressed.seam.AddSource("pad");
  pressed.seam.ShareKey(vk::A, pad);
  quiet.StartGame(kModeWall);
  pressed.StartGame(kModeWall);
  ASSERT_TRUE(quiet.Playing());
  const int16_t leftKeys[] = {vk::W, vk::A, vk::D, vk::X};
  for (int i = 0; i < 200 && quiet.Playing(); ++i) {
    const int16_t k = leftKeys[i % 4];
    pressed.Key(k, true);
    EXPECT_FALSE(pressed.seam.HeldBy(k, input::kKeyboard));
    quiet.Wait(50);
    pressed.Wait(50);
    pressed.Key(k, false);
    ASSERT_EQ(quiet.g.s.board, pressed.g.s.board) << "tick " << i;
    ASSERT_EQ(quiet.g.s.keyState, pressed.g.s.keyState) << "tick " << i;
  }
  ASSERT_TRUE(pressed.Playing());
  pressed.Key(vk::Left, true);
  EXPECT_TRUE(pressed.seam.HeldBy(vk::Left, input::kKeyboard));
  EXPECT_EQ(pressed.g.s.keyState[vk::Left], 1);
  pressed.Key(vk::Left, false);

  pressed.Tap(vk::Escape);
  ASSERT_TRUE(pressed.OnMenu());
  for (const int16_t k : leftKeys) EXPECT_TRUE(pressed.seam.Owns(k, input::kKeyboard));
  EXPECT_TRUE(pressed.seam.Owns(vk::A, pad));
  EXPECT_FALSE(pressed.seam.Owns(vk::D, pad));
  pressed.Key(vk::A, true);
  EXPECT_EQ(pressed.g.s.keyState[vk::A], 1);
  pressed.Key(vk::A, false);
}

// In the single-player mode the computer does not play, whichever wells are chosen: the arrows
// stay the keyboard's and move the hole.
TEST(Seat, LeavesTheSinglePlayerModeAlone) {
  Desk d(Side::Both, 5);
  d.StartGame(kModeSolo);
  ASSERT_TRUE(d.Playing());
  d.Wait(1000);
  const int16_t keys[] = {vk::Left, vk::Right, vk::Up, vk::Down, vk::A, vk::W};
  for (const int16_t k : keys) {
    EXPECT_TRUE(d.seam.Owns(k, input::kKeyboard));
    EXPECT_EQ(d.g.s.keyState[k], 0);
  }
  const int16_t column = d.g.s.posX[1];
  d.Key(vk::Left, true);
  d.Wait(60);
  d.Key(vk::Left, false);
  d.Wait(300);
  EXPECT_EQ(d.g.s.posX[1], column + 1);
}

// Both wells played by the computer: a game plays itself, game after game from the result screen,
// and Escape ends it as it ends any game, the keys back with the keyboard.
TEST(Seat, DemonstrationRunsUntilEscape) {
  Desk d(Side::Both, 5);
  d.StartGame(kModeBingo);
  ASSERT_TRUE(d.Playing());
  d.Wait(5000);
  EXPECT_FALSE(d.seam.Owns(vk::A, input::kKeyboard));
  EXPECT_FALSE(d.seam.Owns(vk::Left, input::kKeyboard));
  // Nobody at the keyboard, and still the blocks move.
  const GameState atStart = d.g.s;
  d.Wait(2000);
  EXPECT_NE(d.g.s.board, atStart.board);
  d.Tap(vk::Escape);
  EXPECT_TRUE(d.OnMenu());
  EXPECT_FALSE(d.Playing());
  const int16_t keys[] = {vk::W, vk::A, vk::D, vk::X, vk::Left, vk::Right, vk::Up, vk::Down};
  for (const int16_t k : keys) {
    EXPECT_TRUE(d.seam.Owns(k, input::kKeyboard));
    EXPECT_EQ(d.g.s.keyState[k], 0);
  }
}

TEST(Seat, ARecordedDemonstrationReplaysToTheSameGame) {
  int diverged = 0;
  std::string first;
  for (int64_t clock = 1; clock <= 60; ++clock) {
    std::string script;
    input::ScriptRecorder recorder("# test", [&](const std::string& l) { script += l + "\n"; });
    Desk d(Side::Both, 1, clock * 7919);
    d.seam.AddObserver(&recorder);
    recorder.Started(d.seam.now(), clock * 7919, {}, {});
    d.StartGame(kModeWall);
    // The desktop advances to whatever moment its loop wakes at, not tick by tick.
    for (int64_t end = d.seam.now() + 4000 + clock * 37, step = 1; d.seam.now() < end; step = step * 7 % 31 + 1)
      d.Wait(step);
    d.Tap(vk::Escape);
    d.Wait(300);
    recorder.Finish(d.seam.now());
    script += "state\n";
    std::istringstream in(script);
    std::ostringstream out, err;
    ASSERT_EQ(RunScript(in, out, err), 0) << err.str();
    if (out.str() != StateJson(d.g) + "\n") {
      ++diverged;
      if (first.empty()) first = script;
    }
  }
  EXPECT_EQ(diverged, 0) << first;
}

}  // namespace
}  // namespace vorlix::testing
