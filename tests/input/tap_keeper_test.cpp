// Two quick taps of one key, the second while the game cannot take it yet (the first tap's move
// still runs, or the first is still unread on the menu): both act, and the recording of what the
// seam applied plays in the script runner to the same state.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "driver.h"
#include "key_codes.h"
#include "recorder.h"
#include "script_runner.h"
#include "state_json.h"
#include "tap_keeper.h"

namespace vorlix::input {
namespace {

// The desktop's loop on a virtual clock: the keyboard's events through the keeper, the ticks one at a time.
struct Live {
  Game g;
  InputSeam seam{g};
  TapKeeper keeper{seam, g};
  std::string recording;
  ScriptRecorder recorder{"test", [this](const std::string& l) { recording += l + "\n"; }};

  Live() {
    seam.AddObserver(&recorder);
    seam.Start(1);
  }
  void RunTo(int64_t until) {
    for (int64_t tick = NextTickTime(g); tick >= 0 && tick <= until; tick = NextTickTime(g)) {
      seam.AdvanceTo(tick);
      keeper.AfterTick();
    }
    seam.AdvanceTo(until);
  }
  void Key(int64_t at, EventKind kind, int16_t key) {
    RunTo(at);
    keeper.Post(KeyEvent(at, kKeyboard, kind, key));
  }
  void Tap(int64_t at, int16_t key, int64_t hold = 10) {
    Key(at, EventKind::Press, key);
    Key(at + hold, EventKind::Release, key);
  }
  // The runner's state after the recording, and this game's, at `end`.
  std::pair<std::string, std::string> Replayed(int64_t end) {
    RunTo(end);
    recorder.Finish(end);
    std::istringstream in(recording + "state\n");
    std::ostringstream out, err;
    EXPECT_EQ(RunScript(in, out, err), 0) << err.str();
    std::string text = out.str();
    text.pop_back();
    return {text.substr(text.rfind('\n') + 1), StateJson(g)};
  }
};

TEST(TapKeeper, ASecondTapDuringTheFirstTapsMoveOrWithinOneMenuTickActsToo) {
  struct Case {
    bool play;
    int64_t gap;  // from the first tap's release to the second's press
  };
  const Case cases[] = {{true, 10}, {true, 30}, {true, 60}, {true, 120}, {false, 10}, {false, 30}, {false, 60}, {false, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.play ? "in play" : "on the menu") + ", gap " + std::to_string(c.gap) + " ms");
    Live live;
    if (c.play) {
      // Stage 1: Space seen by the menu tick at 200 ms, play ticks every 50 ms from 250 ms; the
      // hole at column 2 with room on both sides. The first tap is read by the tick at 500 ms,
      // whose move then runs to its settling step on the tick at 700 ms.
      live.Tap(100, vk::Space, 100);
      live.Tap(490, vk::Left);
      live.Tap(500 + c.gap, vk::Left);
      live.RunTo(1200);
      EXPECT_EQ(live.g.s.posX[1], 4) << "the hole moved right twice";
      EXPECT_EQ(live.g.s.phase[1], 0);
    } else {
      // Menu ticks every 100 ms: both taps may fall between the same two.
      live.Tap(105, vk::Down);
      live.Tap(115 + c.gap, vk::Down);
      live.RunTo(600);
      EXPECT_EQ(live.g.s.menuCursor, 3) << "the cursor went down two lines";
    }
    const auto [runner, game] = live.Replayed(1500);
    EXPECT_EQ(runner, game) << "the recording replays exactly:\n" << live.recording;
  }
}

TEST(TapKeeper, AWaitingTapIsDroppedWhenTheKeysAreLetGoAndOnlyOneWaitsForAPlayer) {
  {
    // Focus lost during the move: the tap made during it never acts.
    Live live;
    live.Tap(100, vk::Space, 100);
    live.Tap(490, vk::Left);
    live.Tap(520, vk::Left);
    EXPECT_TRUE(live.keeper.waiting(1));
    live.Key(600, EventKind::FocusLost, 0);
    EXPECT_FALSE(live.keeper.waiting(1));
    live.RunTo(1200);
    EXPECT_EQ(live.g.s.posX[1], 3);
  }
  {
    // A third tap while the second waits is not kept: two moves, not three.
    Live live;
    live.Tap(100, vk::Space, 100);
    live.Tap(490, vk::Left);
    live.Tap(520, vk::Left);
    live.Tap(560, vk::Right);
    live.RunTo(1500);
    EXPECT_EQ(live.g.s.posX[1], 4);
  }
  {
    // The left player's keys in VORLIX, where nobody moves with them, are never kept.
    Live live;
    live.Tap(100, vk::Space, 100);
    live.Tap(490, vk::A);
    live.Tap(520, vk::A);
    EXPECT_FALSE(live.keeper.waiting(0));
  }
}

}  // namespace
}  // namespace vorlix::input
