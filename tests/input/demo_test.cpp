// The embedded demos played through the seam: each clears its stage and hands the result screen
// over to the keyboard on its first tick, whatever the script waits after it; a solution that no
// longer clears hands over at its own end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "demos.h"
#include "input_seam.h"
#include "read_replay.h"
#include "replay.h"

namespace vorlix::input {
namespace {

// A demo playing as the desktop plays it, checked for its hand-over after every tick.
struct Demo {
  Game g;
  InputSeam seam{g};
  Replay replay;
  SourceId source;
  demos::HandOver handOver;

  explicit Demo(const std::string& script)
      : replay(Read(script)), source(Begin()), handOver(replay, source) {
    PostReplay(seam, replay, source);
  }
  SourceId Begin() {
    seam.Start(replay.seed, replay.startDraws, replay.startDrawsText);
    const SourceId s = seam.AddSource("demo");
    seam.SetOwnerOfAll(s);
    return s;
  }
  // Tick by tick until the hand-over; the game's time then, or -1 if it never came.
  int64_t PlayToHandOver() {
    for (int64_t next = seam.NextTime(); next >= 0 && next <= replay.end + 1000; next = seam.NextTime()) {
      seam.AdvanceTo(next);
      if (handOver.Check(seam, g)) return seam.now();
    }
    return -1;
  }
  void Tap(int16_t key) {
    seam.Post(KeyEvent(seam.now(), kKeyboard, EventKind::Press, key));
    seam.AdvanceTo(seam.now() + 100);
    seam.Post(KeyEvent(seam.now(), kKeyboard, EventKind::Release, key));
    seam.AdvanceTo(seam.now() + 300);
  }
};

constexpr int32_t kResultShown = 99, kPlaying = 0;

TEST(Demo, EveryDemoClearsItsStageAndTheResultScreenTakesTheKeyboardsSpace) {
  ASSERT_FALSE(demos::Stages().empty());
  for (const int stage : demos::Stages()) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    Demo d{std::string(demos::Script(stage))};
    // The keyboard is ignored while the demo plays: Escape would leave the stage.
    d.seam.Post(KeyEvent(3000, kKeyboard, EventKind::Press, vk::Escape));
    d.seam.Post(KeyEvent(3100, kKeyboard, EventKind::Release, vk::Escape));
    const int64_t at = d.PlayToHandOver();
    ASSERT_GE(at, 0) << "never handed over";
    EXPECT_LE(at, d.replay.end);
    EXPECT_EQ(d.g.s.gameState, kResultShown);
    EXPECT_EQ(d.g.s.stageClear[stage], 9) << "the result is not the stage cleared";
    EXPECT_FALSE(d.seam.Alive(d.source));
    d.Tap(vk::Space);
    EXPECT_EQ(d.g.s.gameState, kPlaying) << "Space on the result screen did not start the next stage";
    EXPECT_EQ(d.g.s.optValue[3], stage < 20 ? stage + 1 : 1);
  }
}

TEST(Demo, TrailingWaitsAndChecksAfterTheClearAreNotWaitedFor) {
  const std::string script(demos::Script(3));
  ASSERT_FALSE(script.empty());
  Demo plain(script);
  const int64_t cleared = plain.PlayToHandOver();
  ASSERT_GE(cleared, 0);
  // A script written to check the result: its last wait goes far beyond the clear.
  Demo d(script + "\nwait 5000\nstate\nframe x.bmp\nwait 3000\n");
  EXPECT_EQ(d.PlayToHandOver(), cleared);
  EXPECT_EQ(d.g.s.gameState, kResultShown);
  d.Tap(vk::Escape);
  EXPECT_GT(d.g.win.timer(Timer3).interval, 0) << "Escape on the result screen did not go back to the menu";
  EXPECT_LT(d.seam.now(), d.replay.end);
}

TEST(Demo, ASolutionThatNoLongerClearsHandsOverAtItsOwnEndAndNotBefore) {
  // Stage 3's solution without its last move: the goal never settles.
  std::string script(demos::Script(3));
  ASSERT_FALSE(script.empty());
  const size_t down = script.rfind("\ndown ");
  const size_t up = script.find("\nup ", down);
  ASSERT_NE(up, std::string::npos);
  script.erase(down, script.find('\n', up + 1) - down);
  Demo d(script);
  d.seam.AdvanceTo(d.replay.end - 1);
  EXPECT_FALSE(d.handOver.Check(d.seam, d.g));
  EXPECT_TRUE(d.seam.Owns(vk::Space, d.source)) << "handed over before the script's end";
  EXPECT_EQ(d.PlayToHandOver(), d.replay.end);
  EXPECT_NE(d.g.s.gameState, kResultShown);
  EXPECT_TRUE(d.seam.Owns(vk::Space, kKeyboard));
}

}  // namespace
}  // namespace vorlix::input
