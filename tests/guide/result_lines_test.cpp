// Every result screen's footer line, and what its keys then do: each game played from program start
// through the input seam, as vorlix-script plays it, then Space or Escape pressed as the line says.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "footer_words.h"
#include "hints.h"
#include "replay.h"

namespace vorlix::guide {
namespace {

std::string StageScript(int stage) {
  const std::string path = std::string(VORLIX_STAGE_SCRIPTS) + "/stage" + (stage < 10 ? "0" : "") + std::to_string(stage) + ".vsc";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << path;
  return text.str();
}

// The game after `script`, played by the keyboard source from program start.
struct Played {
  std::unique_ptr<Game> g = std::make_unique<Game>();
  std::unique_ptr<input::InputSeam> seam = std::make_unique<input::InputSeam>(*g);

  explicit Played(const std::string& script) {
    std::istringstream in(script);
    input::Replay replay;
    int64_t line = 0;
    std::string error;
    EXPECT_TRUE(input::ReadReplay(in, replay, line, error)) << line << ": " << error;
    seam->Start(replay.seed);
    input::PostReplay(*seam, replay, input::kKeyboard);
    seam->AdvanceTo(replay.end);
  }
};

constexpr const char* kSolo = "wait 100\ndown Space\nwait 100\nup Space\n";
constexpr const char* kWall = "wait 100\ndown Right\nwait 100\nup Right\nwait 100\ndown Space\nwait 100\nup Space\n";
constexpr const char* kBingo = "wait 100\ndown Right\nwait 200\nup Right\nwait 100\ndown Space\nwait 100\nup Space\n";
// A key held for one tick of the result screen, and the screen's next tick after it.
std::string Tap(const char* key) { return std::string("down ") + key + "\nwait 50\nup " + key + "\nwait 150\n"; }

TEST(ResultLines, EachResultSaysWhatSpaceAndEscapeThenDo) {
  struct Case {
    const char* what;
    std::string script;  // from program start to the result shown
    const char* caption;  // the result in the right-hand well
    const char* line;
    int16_t stageAfterSpace;  // the stage Space plays (0: a two-player game)
  };
  const Case cases[] = {
      {"stage 1 cleared", StageScript(1) + "wait 100\n", "CLEAR!", "Space next stage    Esc menu    F1 help", 2},
      {"stage 20 cleared, the last", StageScript(20) + "wait 100\n", "CLEAR!", "Space back to stage 1    Esc menu    F1 help", 1},
      {"stage 1 given up", std::string(kSolo) + "wait 500\n" + Tap("P"), "GIVE UP", "Space try again    Esc menu    F1 help", 1},
      {"stage 1 lost, the hole carried out", std::string(kSolo) + "wait 60000\n", "GAME OVER", "Space try again    Esc menu    F1 help", 1},
      {"WALL, the left player gives up", std::string(kWall) + "wait 500\n" + Tap("T"), "W I N", "Space next game    Esc menu    F1 help", 0},
      {"BINGO, the right player gives up", std::string(kBingo) + "wait 500\n" + Tap("P"), "GIVE UP", "Space next game    Esc menu    F1 help", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Played result(c.script);
    const Game& g = *result.g;
    ASSERT_EQ(g.s.gameState, 99);
    EXPECT_EQ(g.win.label(kLabel3_1).text, c.caption);
    Scene scene = SceneOf(g);
    ASSERT_EQ(scene.screen, Screen::Result);
    EXPECT_EQ(Words(FooterHint(scene)), c.line);

    // Space: the game the line names.
    Played space(c.script + Tap("Space"));
    const Game& s = *space.g;
    EXPECT_NE(s.win.timer(Timer1).interval, 0) << "a game is playing";
    EXPECT_EQ(s.s.gameState, 0);
    EXPECT_EQ(s.s.optValue[1], g.s.optValue[1]) << "the same mode";
    if (c.stageAfterSpace != 0) EXPECT_EQ(s.win.label(kLabel6_1).text, std::to_string(c.stageAfterSpace));
    else EXPECT_EQ(s.s.score, g.s.score) << "the scores go on counting";
    // Escape: the menu.
    Played escape(c.script + Tap("Escape"));
    EXPECT_NE(escape.g->win.timer(Timer3).interval, 0);
    EXPECT_EQ(SceneOf(*escape.g).screen, Screen::Menu);
  }
}

}  // namespace
}  // namespace vorlix::guide
