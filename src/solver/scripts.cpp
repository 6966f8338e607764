// Writing solutions as scripts: every press is held from 10 ms before its tick to 10 ms after
// it, so that it spans exactly one tick of the timer that reads it, whichever way a press shorter
// than a tick would be handled.
#include "scripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "script_runner.h"

namespace vorlix::solver {
namespace {

constexpr int64_t kMenuTick = 100;
constexpr int64_t kPlayTick = 50;

class Writer {
 public:
  void Line(const std::string& text) { out_ << text << '\n'; }
  void WaitUntil(int64_t t) {
    if (t > now_) out_ << "wait " << (t - now_) << '\n';
    now_ = std::max(now_, t);
  }
  // Holds a key over the tick that falls at time t.
  void Press(const char* key, int64_t t) {
    WaitUntil(t - 10);
    out_ << "down " << key << '\n';
    WaitUntil(t + 10);
    out_ << "up " << key << '\n';
  }
  int64_t now() const { return now_; }
  std::string str() const { return out_.str(); }

 private:
  std::ostringstream out_;
  int64_t now_ = 0;
};

// Menu keys from the menu tick at 200 ms: stage N selected and Space. Returns the start time.
int64_t ChooseStage(Writer& w, int stage) {
  int64_t t = 2 * kMenuTick;
  if (stage > 1) {
    w.Press("Down", t);
    w.Press("Down", t += kMenuTick);
    for (int i = 1; i < stage; ++i) w.Press("Right", t += kMenuTick);
    t += kMenuTick;
  }
  w.Press("Space", t);
  return t;
}

// The presses of one solution from the game's start at t0; returns the time of result tick 1.
int64_t PlayStage(Writer& w, const Solution& sol, int64_t t0) {
  for (const Press& p : sol.presses) w.Press(kArrowNames[p.key], t0 + kPlayTick * p.tick);
  return t0 + kPlayTick * (sol.clearTick + 1);
}

void CheckCleared(Writer& w, int stage, int64_t resultTick) {
  w.WaitUntil(resultTick);
  w.Line("state");
  w.Line("#> timeMs == " + std::to_string(resultTick) + " and gameState == 99 and curPlayer == 1");
  w.Line("#> labels[\"Label3(1)\"].text == \"CLEAR!\" and labels[\"Label6(1)\"].text == \"" + std::to_string(stage) + "\"");
  w.Line("#> stageClear[" + std::to_string(stage) + "] == 9 and optValue[3] == " + std::to_string(stage % 20 + 1));
}

std::string Header(int stage, const Solution& s) {
  std::ostringstream h;
  h << "stage " << stage << ": " << s.presses.size() << " presses, the goal settles on play tick " << s.clearTick
    << ", at least " << s.margin << " ticks between a press and the turn that would push the hole out";
  return h.str();
}

std::vector<int64_t> JsonNumbers(const std::string& json, const std::string& key) {
  std::vector<int64_t> values;
  const size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return values;
  size_t i = at + key.size() + 3;
  const bool array = json[i] == '[';
  if (array) ++i;
  while (i < json.size()) {
    char* end = nullptr;
    values.push_back(std::strtoll(json.c_str() + i, &end, 10));
    i = static_cast<size_t>(end - json.c_str());
    if (!array || json[i] != ',') break;
    ++i;
  }
  return values;
}

}  // namespace

std::string StageScript(int stage, const Solution& sol) {
  Writer w;
  w.Line("# Stage " + std::to_string(stage) + " cleared by keys from program start, found by vorlix-solve");
  w.Line("# (regenerate with tests/scenarios/stages/regenerate.sh; do not edit by hand).");
  w.Line("# " + Header(stage, sol) + ".");
  w.Line("# Menu: Down twice to the stage line, Right to the stage, Space. Then one arrow per move,");
  w.Line("# held from 10 ms before the play tick that reads it to 10 ms after.");
  const int64_t t0 = ChooseStage(w, stage);
  w.Line("state");
  w.Line("#> gameState == 0 and optValue[3] == " + std::to_string(stage) + " and labels[\"Label6(1)\"].text == \"" +
         std::to_string(stage) + "\"");
  const int64_t result = PlayStage(w, sol, t0);
  CheckCleared(w, stage, result);
  w.Line("frame clear.bmp");
  w.Line("#> count(344, 168, 153, 25, [0, 255, 0]) > 20");
  return w.str();
}

std::string CampaignScript(const std::vector<Solution>& solutions) {
  std::vector<int> cleared, skipped;
  for (size_t i = 0; i < solutions.size(); ++i) (solutions[i].found ? cleared : skipped).push_back(static_cast<int>(i) + 1);
  const bool all = skipped.empty();
  Writer w;
  w.Line("# The whole single-player game by keys in one run: stage 1 chosen on the menu, every stage");
  w.Line("# cleared with the solutions of tests/scenarios/stages, Space on each result screen going on");
  w.Line("# to the next, and after the last stage Escape: the title shows the ring of the cleared stages");
  if (all) {
    w.Line("# (all twenty) and the message that twenty cleared stages bring.");
  } else {
    std::string names;
    for (const int s : skipped) names += (names.empty() ? "" : ", ") + std::to_string(s);
    w.Line("# and no message. Stage " + names + " has no solution (see README.md): its number stays off the");
    w.Line("# ring, and the menu takes the run past it (Escape on the result screen before it, Right on");
    w.Line("# the stage line, Space).");
  }
  w.Line("# Written by vorlix-solve --all.");
  w.WaitUntil(kMenuTick);
  w.Line("frame title-before.bmp");
  w.Line("#> count(222, 120, 200, 18, [250, 250, 200]) == 0");
  w.Line("#> count(112, 100, 337, 230, [30, 90, 210]) == 0");
  if (cleared.empty()) return w.str();
  int64_t t0 = ChooseStage(w, cleared[0]);
  bool onStageLine = cleared[0] > 1;
  for (size_t i = 0; i < cleared.size(); ++i) {
    const int stage = cleared[i];
    w.Line("# " + Header(stage, solutions[stage - 1]));
    const int64_t result = PlayStage(w, solutions[stage - 1], t0);
    CheckCleared(w, stage, result);
    const int64_t read = result + kPlayTick;  // the result tick that reads the next key
    if (i + 1 == cleared.size()) {
      w.Press("Escape", read);
    } else if (cleared[i + 1] == stage + 1) {
      w.Press("Space", read);
      t0 = read;
    } else {
      // To the menu, whose ticks start a tick's interval after the Escape is read; the stage option
      // already stands on the stage after the one just cleared.
      w.Press("Escape", read);
      int64_t t = read + kMenuTick;
      if (!onStageLine) {
        w.Press("Down", t);
        w.Press("Down", t += kMenuTick);
        t += kMenuTick;
        onStageLine = true;
      }
      for (int s = stage + 1; s < cleared[i + 1]; ++s, t += kMenuTick) w.Press("Right", t);
      w.Press("Space", t);
      t0 = t;
    }
    if (i + 1 < cleared.size()) {
      w.Line("state");
      w.Line("#> gameState == 0 and labels[\"Label6(1)\"].text == \"" + std::to_string(cleared[i + 1]) + "\"");
    }
  }
  w.Line(all ? "# Back on the menu: every stage marked cleared, the ring complete on the title."
             : "# Back on the menu: the cleared stages marked, the others not; their numbers on the title.");
  w.WaitUntil(w.now() + 90);
  w.Line("state");
  w.Line("#> timers.Timer3 == 100 and timers.Timer1 == 0 and timers.Timer2 == 0 and panels.titl");
  std::string marks;
  for (size_t i = 0; i < solutions.size(); ++i) marks += std::string(i ? ", " : "") + (solutions[i].found ? "9" : "0");
  w.Line("#> stageClear[1:21] == [" + marks + "] and optValue[3] == " + std::to_string(cleared.back() % 20 + 1));
  w.Line("frame title-after.bmp");
  // Each number's place: the ring's centre (160, 180) on the title panel at x = 112, radius 130.
  for (int i = 1; i <= 20; ++i) {
    const double a = (12.0 * i - 125.0) * 3.14159 / 180.0;
    const int x = 112 + static_cast<int>(std::floor(160 + 130 * std::sin(a)));
    const int y = static_cast<int>(std::floor(180 + 130 * std::cos(a)));
    char line[160];
    std::snprintf(line, sizeof line, "#> count(%d, %d, 26, 18, [%d, 90, %d]) %s", x, y, 10 * i + 20, 220 - 10 * i,
                  solutions[i - 1].found ? ">= 4" : "== 0");
    w.Line(line);
  }
  w.Line(std::string("#> count(222, 120, 200, 18, [250, 250, 200]) ") + (all ? "> 20" : "== 0"));
  return w.str();
}

bool ScriptClears(const std::string& script, const std::vector<int>& stages, bool menu, std::string* why) {
  // Frames change nothing in the game; the check writes none.
  std::string played;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("frame ", 0) != 0) played += line + '\n';
  std::istringstream in(played);
  std::ostringstream out, err;
  if (RunScript(in, out, err) != 0) {
    if (why) *why = err.str();
    return false;
  }
  std::string last;
  std::istringstream printed(out.str());
  for (std::string line; std::getline(printed, line);)
    if (!line.empty()) last = line;
  const auto state = JsonNumbers(last, "gameState");
  const auto cleared = JsonNumbers(last, "stageClear");
  bool ok = !state.empty() && cleared.size() > 20 && (menu || state[0] == 99);
  for (const int s : stages) ok = ok && cleared[s] == 9;
  if (!ok && why) *why = "the last state does not show the stage cleared: " + last.substr(0, 200);
  return ok;
}

}  // namespace vorlix::solver
