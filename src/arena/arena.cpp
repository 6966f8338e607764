// The match runner's loop: the computers see each play tick's result and press their keys before
// the next one; between games the runner presses Space on the result screen.
#include "arena.h"

#include <cstdio>
#include <memory>

#include "computer.h"
#include "driver.h"
#include "game.h"
#include "screens.h"

namespace vorlix::arena {
namespace {

// Holds a key for exactly the next tick of whichever timer runs.
void Tap(Game& g, int16_t key) {
  Form_KeyDown(g, key);
  AdvanceTo(g, NextTickTime(g));
  Form_KeyUp(g, key);
}

void Apply(Game& g, const std::vector<computer::KeyEvent>& events) {
  for (const auto& e : events) {
    if (e.down) Form_KeyDown(g, e.key);
    else Form_KeyUp(g, e.key);
  }
}

bool Playing(const Game& g) { return g.win.timer(Timer1).interval > 0; }

// Holds Space until a game has started (the result screen reads it from its second tick on).
void StartNext(Game& g) {
  Form_KeyDown(g, vk::Space);
  while (!Playing(g)) AdvanceTo(g, NextTickTime(g));
  Form_KeyUp(g, vk::Space);
}

// Well of the winner by end code, or -1 for a draw.
int WinningWell(int32_t code) {
  switch (code) {
    case 1: case 4: case 7: return 0;
    case 2: case 5: case 8: return 1;
    default: return -1;
  }
}

const char* ModeName(int16_t mode) { return mode == kModeBingo ? "BINGO" : "WALL"; }

std::string LevelName(int level) { return level == computer::kRandomLevel ? "random" : "level " + std::to_string(level); }

}  // namespace

Summary RunMatches(const Options& o) {
  Summary sum;
  Game g;
  g.clockBase = o.seed;
  Form_Load(g);
  // The menu, by its keys: the mode on line 1, the speed on line 6.
  for (int i = 0; i < o.mode; ++i) Tap(g, vk::D);
  if (o.speed != g.s.optValue[6]) {
    for (int i = 0; i < 5; ++i) Tap(g, vk::X);
    while (g.s.optValue[6] < o.speed) Tap(g, vk::D);
    while (g.s.optValue[6] > o.speed) Tap(g, vk::A);
  }
  StartNext(g);
  for (int i = 0; i < o.games; ++i) {
    GameResult r;
    r.swapped = i >= (o.games + 1) / 2;
    // wells[w] is the side playing well w.
    const int sideOf[2] = {r.swapped ? 1 : 0, r.swapped ? 0 : 1};
    std::unique_ptr<computer::Computer> players[2];
    for (int w = 0; w <= 1; ++w)
      players[w] = std::make_unique<computer::Computer>(w, o.levels[sideOf[w]],
                                                        static_cast<uint64_t>(o.seed) * 1000003u + static_cast<uint64_t>(i));
    while (Playing(g)) {
      const computer::View view = computer::ViewOf(g);
      for (auto& p : players) Apply(g, p->OnTick(view));
      if (r.ticks >= o.tickLimit) {
        for (auto& p : players) Apply(g, p->Stop());
        Tap(g, vk::Escape);  // back to the menu; the game is dropped
        break;
      }
      AdvanceTo(g, NextTickTime(g));
      ++r.ticks;
    }
    for (auto& p : players) Apply(g, p->Stop());
    if (r.ticks >= o.tickLimit) {
      ++sum.unfinished;
    } else {
      r.endCode = g.s.gameState;
      const int well = WinningWell(r.endCode);
      r.winner = well < 0 ? -1 : sideOf[well];
      if (r.winner < 0) ++sum.draws;
      else ++sum.wins[r.winner];
      if (r.endCode >= 0 && r.endCode < 10) ++sum.endCodes[r.endCode];
    }
    sum.games.push_back(r);
    if (i + 1 < o.games) StartNext(g);
  }
  return sum;
}

std::string Report(const Options& o, const Summary& s) {
  char line[256];
  std::string out;
  const int n = static_cast<int>(s.games.size());
  const int half = (n + 1) / 2;
  std::snprintf(line, sizeof line, "%s, speed %d, %d games, seed %lld: A = %s, B = %s\n", ModeName(o.mode), o.speed, n,
                static_cast<long long>(o.seed), LevelName(o.levels[0]).c_str(), LevelName(o.levels[1]).c_str());
  out += line;
  std::snprintf(line, sizeof line, "A plays the left well in games 1-%d and the right well in games %d-%d\n", half,
                half + 1, n);
  out += line;
  std::snprintf(line, sizeof line, "A wins %d, B wins %d, draws %d, unfinished %d\n", s.wins[0], s.wins[1], s.draws,
                s.unfinished);
  out += line;
  const int decided = s.wins[0] + s.wins[1];
  std::snprintf(line, sizeof line, "A won %.1f %% of all games and %.1f %% of the decided ones\n",
                n ? 100.0 * s.wins[0] / n : 0.0, decided ? 100.0 * s.wins[0] / decided : 0.0);
  out += line;
  out += "end codes:";
  for (int c = 1; c < 10; ++c)
    if (s.endCodes[c]) {
      std::snprintf(line, sizeof line, " %d x%d", c, s.endCodes[c]);
      out += line;
    }
  int64_t ticks = 0;
  for (const auto& r : s.games) ticks += r.ticks;
  std::snprintf(line, sizeof line, "\naverage game: %.1f s of play\n", n ? static_cast<double>(ticks) * 0.05 / n : 0.0);
  out += line;
  return out;
}

}  // namespace vorlix::arena
