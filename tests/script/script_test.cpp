// The script runner: every command, the JSON state, frames, and every kind of bad line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "script_runner.h"

namespace vorlix {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome RunText(const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out, err;
  const int status = RunScript(in, out, err);
  return {status, out.str(), err.str()};
}

// The value that follows "\"name\":" in a JSON line, up to the next comma or closing bracket at
// the same depth.
std::string Field(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = json.find(key);
  if (at == std::string::npos) return "<missing>";
  size_t i = at + key.size();
  int depth = 0;
  bool quoted = false;
  const size_t start = i;
  for (; i < json.size(); ++i) {
    const char c = json[i];
    if (quoted) {
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '[' || c == '{') ++depth;
    else if (c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
    } else if (c == ',' && depth == 0) {
      break;
    }
  }
  return json.substr(start, i - start);
}

TEST(Script, StateAtStartShowsTheTablesTheCursorTheTimersAndTheMenu) {
  const Outcome r = RunText("state\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
  EXPECT_EQ(Field(r.out, "optValue"), "[0,0,0,1,20,3,2,0,0,0,0]");
  EXPECT_EQ(Field(r.out, "menuCursor"), "1");
  EXPECT_EQ(Field(r.out, "timers"), "{\"Timer1\":0,\"Timer2\":0,\"Timer3\":100}");
  EXPECT_EQ(Field(r.out, "timeMs"), "0");
  EXPECT_EQ(Field(r.out, "keyState"), "[]");
  EXPECT_NE(r.out.find("\"menu(0)\":true"), std::string::npos);
  EXPECT_NE(r.out.find("\"titl\":true"), std::string::npos);
  EXPECT_NE(r.out.find("\"typ(3)\":true"), std::string::npos);
  EXPECT_NE(r.out.find("\"Label5(4)\":{\"text\":\"99\",\"visible\":true,\"colour\":[192,192,0]}"), std::string::npos);
  EXPECT_NE(r.out.find("[\"\",\"[ V ]   W     B  \",\"[ 1 ]   2     3  \",\"\",\"\",\"\"]"), std::string::npos);
  EXPECT_NE(r.out.find("\"88888/88888/88888/88888/90999/99999/99999/00000/20000/00200/04000/00000/00004/00000/00000/88888\""),
            std::string::npos);
  for (const char* name : {"board", "rowMap", "ringTop", "scrollPos", "scrollStep", "scrollDelay", "scrollCount", "posX",
                           "posY", "slideX", "slideY", "slideStep", "phase", "matchDir", "curPlayer", "firstPlayer",
                           "score", "gameState", "bingoX", "bingoDir", "optMin", "optMax", "optText", "colourCount",
                           "blockCount", "stageMap", "stageClear", "bonusState", "tileOrder", "panels", "labels"})
    EXPECT_NE(Field(r.out, name), "<missing>") << name;
}

TEST(Script, KeysWaitsAndTheVirtualClock) {
  const Outcome r = RunText("# a comment\n\n  down Right\nwait 100\nup Right\ndown x\ndown 200\nstate\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Field(r.out, "optValue"), "[0,1,0,1,20,3,2,0,0,0,0]") << "one menu tick with Right held";
  EXPECT_EQ(Field(r.out, "keyState"), "[88,200]");
  EXPECT_EQ(Field(r.out, "timeMs"), "100");
}

TEST(Script, ATickDueAtTheNewTimeRunsAndATimerStartedByATickWaitsOneInterval) {
  const Outcome r = RunText("down Space\nwait 100\nstate\nwait 49\nstate\nwait 1\nstate\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string atStart, before, after;
  std::getline(lines, atStart);
  std::getline(lines, before);
  std::getline(lines, after);
  EXPECT_EQ(Field(atStart, "timers"), "{\"Timer1\":50,\"Timer2\":0,\"Timer3\":0}");
  EXPECT_EQ(Field(before, "scrollCount"), "1");
  EXPECT_EQ(Field(after, "scrollCount"), "2") << "the first play tick at 150 ms";
}

TEST(Script, SeedMakesTheRandomBoardRepeatableAndRandomQueuesDraws) {
  const std::string play = "down Right\nwait 100\nup Right\ndown Space\nwait 100\nstate\n";
  const Outcome a = RunText("seed 5\n" + play), b = RunText("seed 5\n" + play), c = RunText("seed 6\n" + play);
  EXPECT_EQ(Field(a.out, "board"), Field(b.out, "board"));
  EXPECT_NE(Field(a.out, "board"), Field(c.out, "board"));
  // Sixteen draws of 0 make the start-up permutation 1, 2, ..., 15, 0.
  const Outcome q = RunText("random 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.0\nstate\n");
  EXPECT_EQ(Field(q.out, "tileOrder"), "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0,0]");
}

TEST(Script, FrameWritesTheClientAreaAsATwentyFourBitBmp) {
  const std::string path = std::string(VORLIX_TEST_TMP) + "/frame.bmp";
  const Outcome r = RunText("wait 0\nframe " + path + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 54u);
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  EXPECT_EQ(u32(18), 559u);
  EXPECT_EQ(u32(22), 359u);
  EXPECT_EQ(u32(28), 24u);
  EXPECT_EQ(bytes.size(), 54u + 1680u * 359u);
}

struct BadCase {
  const char* script;
  int line;
  const char* says;
};

TEST(Script, BadLinesStopTheRunWithTheirLineNumber) {
  const BadCase cases[] = {
      {"jump 3\n", 1, "unknown command"},
      {"state\nwait\n", 2, "missing"},
      {"wait 10 20\n", 1, "too many"},
      {"wait -1\n", 1, "wait"},
      {"wait 86400001\n", 1, "wait"},
      {"wait 1e3\n", 1, "wait"},
      {"down\n", 1, "missing"},
      {"down Shift\n", 1, "unknown key"},
      {"up 256\n", 1, "unknown key"},
      {"down -3\n", 1, "unknown key"},
      {"seed x\n", 1, "seed"},
      {"seed 1 2\n", 1, "too many"},
      {"random\n", 1, "random"},
      {"random 1\n", 1, "random"},
      {"random 0.5 -0.1\n", 1, "random"},
      {"random 0.99999999\n", 1, "random"},
      {"random abc\n", 1, "random"},
      {"state now\n", 1, "too many"},
      {"frame\n", 1, "missing"},
      {"# fine\n\nframe /nonexistent-folder/f.bmp\n", 3, "cannot write"},
  };
  for (const BadCase& c : cases) {
    const Outcome r = RunText(c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    const std::string prefix = "vorlix-script: line " + std::to_string(c.line) + ": ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << c.script << " gave " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.script << " gave " << r.err;
  }
}

TEST(Script, WhatWasPrintedBeforeABadLineStaysAndNothingAfterRuns) {
  const Outcome r = RunText("state\nbogus\nstate\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

// The bounds the README gives for each command, accepted at the bound and refused just past it.
TEST(Script, BoundsOfTheCommandsAsDocumented) {
  const struct {
    const char* script;
    bool accepted;
  } cases[] = {
      {"wait 0\n", true},
      {"wait 86400000\n", true},
      {"wait 86400001\n", false},
      {"seed 9007199254740992\nstate\n", true},
      {"seed -9007199254740992\nstate\n", true},
      {"seed 9007199254740993\n", false},
      {"seed -9007199254740993\n", false},
      {"down 0\nup 255\n", true},
      {"down 256\n", false},
      {"random 0\n", true},
      {"random 0.9999999\n", true},
      {"random 0.99999999\n", false},  // rounds to 1 in single precision
      {"random 1.0\n", false},
  };
  for (const auto& c : cases) {
    const Outcome r = RunText(c.script);
    EXPECT_EQ(r.status, c.accepted ? 0 : 2) << c.script << r.err;
  }
}

TEST(Script, TheLongestWaitRunsEveryTickOnTheWay) {
  // A game started from the menu and left alone ends when the holes are pushed out; the result
  // screen then runs until the wait is over.
  const Outcome r = RunText("down Space\nwait 100\nup Space\nwait 86400000\nstate\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Field(r.out, "timeMs"), "86400100");
  EXPECT_NE(Field(r.out, "gameState"), "0");
  EXPECT_EQ(Field(r.out, "timers"), "{\"Timer1\":0,\"Timer2\":50,\"Timer3\":0}");
  const Outcome none = RunText("wait 100\nstate\nwait 0\nstate\n");
  std::istringstream lines(none.out);
  std::string before, after;
  std::getline(lines, before);
  std::getline(lines, after);
  EXPECT_EQ(Field(after, "timeMs"), "100");
  EXPECT_EQ(before, after) << "a wait of 0 runs no tick";
}

TEST(Script, ASeedGivenAfterTheGameStartedIsUsedByTheNextSeeding) {
  // The menu set to WALL, then Space: the random two-player board seeds the generator again.
  const std::string wallGame = "down Right\nwait 100\nup Right\ndown Space\nwait 100\nstate\n";
  const Outcome early = RunText("seed 5\n" + wallGame);
  const Outcome late = RunText("wait 0\nseed 5\n" + wallGame);
  const Outcome unchanged = RunText("wait 0\n" + wallGame);
  ASSERT_EQ(late.status, 0) << late.err;
  EXPECT_EQ(Field(late.out, "board"), Field(early.out, "board"));
  EXPECT_NE(Field(late.out, "board"), Field(unchanged.out, "board"));
}

TEST(Script, DrawsNearOneAreUsedAsGiven) {
  // Sixteen draws just below 1 put the start-up permutation at 2, 3, ..., 15, 0, 1.
  std::string script = "random";
  for (int i = 0; i < 16; ++i) script += " 0.9999999";
  const Outcome r = RunText(script + "\nstate\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Field(r.out, "tileOrder"), "[2,3,4,5,6,7,8,9,10,11,12,13,14,15,0,1,0]");
}

TEST(Script, KeyNamesAndCodesAreTheSame) {
  const Outcome named = RunText("down Escape\ndown Space\ndown Left\ndown Up\ndown Right\ndown Down\ndown k\ndown Q\nstate\n");
  EXPECT_EQ(Field(named.out, "keyState"), "[27,32,37,38,39,40,75,81]");
  const Outcome coded = RunText("down 27\ndown 0\nwait 100\nup 0\ndown 255\nstate\n");
  EXPECT_EQ(Field(coded.out, "keyState"), "[27,255]");
  // A digit is a code, not the digit key the key table also names.
  const Outcome digit = RunText("down 7\nstate\n");
  EXPECT_EQ(Field(digit.out, "keyState"), "[7]");
}

}  // namespace
}  // namespace vorlix
