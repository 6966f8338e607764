// Replays and recordings on the virtual clock: a script replayed through the seam ends where the
// script runner ends, and what a recorder writes runs in the script runner to the live game's state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>
#include "driver.h"
#include "input_seam.h"
#include "recorder.h"
#include "read_replay.h"
#include "replay.h"
#include "script_language.h"
#include "script_runner.h"
#include "state_json.h"

namespace vorlix::input {
namespace {

// The state the script runner prints at the end of `script`.
std::string RunnerState(const std::string& script) {
  std::istringstream in(script + "\nstate\n");
  std::ostringstream out, err;
  EXPECT_EQ(RunScript(in, out, err), 0) << err.str();
  const std::string text = out.str();
  const size_t last = text.rfind('\n', text.size() - 2);
  return text.substr(last == std::string::npos ? 0 : last + 1, text.size() - (last == std::string::npos ? 0 : last + 1) - 1);
}

// Plays a replay through a seam to its end, recording what the seam applies.
struct Played {
  Game g;
  InputSeam seam{g};
  std::vector<std::string> lines;
  ScriptRecorder recorder{"test", [this](const std::string& l) { lines.push_back(l); }};

  explicit Played(const Replay& r, int64_t startAt = 0) {
    vorlix::AdvanceTo(g, startAt);
    seam.AddObserver(&recorder);
    seam.Start(r.seed, r.startDraws, r.startDrawsText);
    const SourceId source = seam.AddSource("replay");
    seam.SetOwnerOfAll(source);
    PostReplay(seam, r, source);
  }
  std::string Recording() const {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
  }
};

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every committed scenario: menus, whole games of every mode, key taps, seeds and queued draws.
TEST(Replay, EveryScenarioReplayedThroughTheSeamEndsInTheRunnersStateAndSoDoesItsRecording) {
  int scenarios = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VORLIX_SCENARIO_DIR)) {
    if (entry.path().extension() != ".vsc") continue;
    ++scenarios;
    const std::string script = ReadFile(entry.path());
    const Replay r = Read(script);
    // Started late on the window's clock, as the desktop may be: the script's times count from the start.
    Played p(r, 17);
    p.seam.AdvanceTo(17 + r.end);
    const std::string expected = RunnerState(script);
    std::string seen = StateJson(p.g);
    // The window's time is the script's plus the start.
    const std::string timeKey = "\"timeMs\":";
    const size_t at = seen.find(timeKey) + timeKey.size();
    seen.replace(at, seen.find_first_of(",}", at) - at, std::to_string(r.end));
    EXPECT_EQ(seen, expected) << entry.path();
    p.recorder.Finish(17 + r.end);
    EXPECT_EQ(RunnerState(p.Recording()), expected) << entry.path() << " recorded as\n" << p.Recording();
  }
  EXPECT_GE(scenarios, 8);
}

TEST(Replay, SeedAndRandomSetTheStartUntilTheFirstLineThatNeedsTheGameThenAct) {
  const struct {
    const char* script;
    int64_t seed;
    size_t startDraws, events, end;
  } cases[] = {
      {"seed 5\nrandom 0.5 0.25\nwait 10\n", 5, 2, 0, 10},
      {"random 0.5\nseed 5\nrandom 0.75\n", 5, 2, 0, 0},          // no line needs the game
      {"state\nseed 5\nrandom 0.5\n", 1, 0, 2, 0},                // state started it
      {"frame x.bmp\nrandom 0.5\nwait 5\n", 1, 0, 1, 5},          // and so does frame, never written
      {"down Left\nwait 30\nwait 20\nup Left\nseed 9\n", 1, 0, 3, 50},
  };
  for (const auto& c : cases) {
    const Replay r = Read(c.script);
    EXPECT_EQ(r.seed, c.seed) << c.script;
    EXPECT_EQ(r.startDraws.size(), c.startDraws) << c.script;
    EXPECT_EQ(r.events.size(), c.events) << c.script;
    EXPECT_EQ(r.end, c.end) << c.script;
  }
}

TEST(Replay, ABadLineIsFoundBeforeAnythingPlays) {
  std::istringstream in("wait 100\ndown Left\n\n# fine\nwait 100 200\n");
  Replay r;
  int64_t line = 0;
  std::string error;
  EXPECT_FALSE(ReadReplay(in, r, line, error));
  EXPECT_EQ(line, 5);
  EXPECT_EQ(error, "wait has too many arguments");
}

TEST(Replay, TheEndHandsTheKeysBackToTheKeyboardAndLetsGoOfWhatTheReplayHeld) {
  Played p(Read("down Left\nwait 250\ndown X\n"));
  p.seam.Post(KeyEvent(100, kKeyboard, EventKind::Press, vk::Up));  // ignored while the replay plays
  p.seam.AdvanceTo(249);
  EXPECT_TRUE(p.seam.Held(vk::Left));
  EXPECT_FALSE(p.seam.Held(vk::Up));
  p.seam.AdvanceTo(250);
  EXPECT_FALSE(p.seam.Held(vk::Left));
  EXPECT_FALSE(p.seam.Held(vk::X));
  EXPECT_TRUE(p.seam.Owns(vk::Up, kKeyboard));
  p.seam.Post(KeyEvent(260, kKeyboard, EventKind::Press, vk::Up));
  p.seam.AdvanceTo(300);
  EXPECT_TRUE(p.seam.Held(vk::Up));
  EXPECT_EQ(std::vector<std::string>(p.lines.begin() + 2, p.lines.end()),
            (std::vector<std::string>{"down Left", "wait 250", "down X", "up Left", "up X", "wait 10", "down Up"}));
}

// A live session with everything a recorder must write: repeats, a second source, focus loss, a
// source that leaves, a game started from the menu with a clock-seeded board, long idle time.
TEST(Recorder, ALiveSessionRecordedRunsInTheScriptRunnerToTheSameState) {
  Game g;
  InputSeam seam(g);
  std::vector<std::string> lines;
  ScriptRecorder recorder("vorlix test", [&](const std::string& l) { lines.push_back(l); });
  seam.AddObserver(&recorder);
  seam.Start(1797000000123);
  const SourceId cpu = seam.AddSource("computer");
  for (const int k : {vk::Up, vk::Down, vk::Left, vk::Right, vk::P}) seam.SetOwner(static_cast<int16_t>(k), cpu);
  const auto key = [&](int64_t at, SourceId s, EventKind kind, int k) { seam.Post(KeyEvent(at, s, kind, static_cast<int16_t>(k))); };
  key(150, kKeyboard, EventKind::Press, vk::D);  // WALL
  key(160, kKeyboard, EventKind::Press, vk::D);  // a repeat
  key(240, kKeyboard, EventKind::Release, vk::D);
  key(260, kKeyboard, EventKind::Press, vk::Space);
  key(330, kKeyboard, EventKind::Release, vk::Space);
  key(400, cpu, EventKind::Press, vk::Left);
  key(405, kKeyboard, EventKind::Press, vk::A);
  key(410, kKeyboard, EventKind::Press, vk::Left);  // not the keyboard's
  key(700, kKeyboard, EventKind::Press, vk::W);
  seam.Post(KeyEvent(712, kKeyboard, EventKind::FocusLost));
  key(730, kKeyboard, EventKind::Release, vk::A);  // let go of elsewhere: nothing left to release
  key(900, cpu, EventKind::Press, vk::Up);
  seam.Post(KeyEvent(1300, cpu, EventKind::Leave));
  key(1400, kKeyboard, EventKind::Press, vk::T);  // player 0 gives up
  key(1490, kKeyboard, EventKind::Release, vk::T);
  const int64_t end = kLongestWait + 5000;
  seam.AdvanceTo(end);
  recorder.Finish(end);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  EXPECT_EQ(lines[1], "seed 1797000000123");
  EXPECT_EQ(RunnerState(text), StateJson(g)) << text;
  EXPECT_NE(g.s.gameState, 0) << "the session reached a result";
  // The releases focus loss and the leaving source made are in the script as up lines.
  for (const char* l : {"up A", "up W", "up Left", "up Up"}) EXPECT_NE(std::find(lines.begin(), lines.end(), l), lines.end()) << l;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "down D"), 1) << "repeats are not recorded";
  EXPECT_EQ(*(lines.end() - 2), "wait 86400000") << "a wait longer than a line may hold is split";
}

TEST(Recorder, KeyNamesAndDrawsReadBackAsWhatWasRecorded) {
  for (int code = 0; code < 256; ++code) {
    std::optional<ScriptCommand> c;
    std::string error;
    ASSERT_TRUE(ParseScriptLine("down " + ScriptKeyName(static_cast<int16_t>(code)), c, error)) << code << ": " << error;
    EXPECT_EQ(c->key, code);
  }
  const std::vector<float> draws = {0.0f, 0.5f, 0.1f, 1e-7f, 0.99999994f, 0.33333334f};
  std::optional<ScriptCommand> c;
  std::string error;
  ASSERT_TRUE(ParseScriptLine("random " + DrawsText(draws), c, error)) << error;
  EXPECT_EQ(c->draws, draws);
}

}  // namespace
}  // namespace vorlix::input
