// vorlix-computer-bench: the computer player's time per play tick, replayed over the views of long
// games between two computers of the highest level; median, 99th percentile and worst of the ticks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "computer.h"
#include "driver.h"
#include "engine.h"
#include "game.h"
#include "screens.h"
#include "setup.h"

namespace vorlix::bench {
namespace {

// What the left well's player saw before each tick of WALL or BINGO games at the default speed,
// game after game until `ticks` ticks are gathered.
std::vector<computer::View> Views(int16_t mode, int ticks) {
  Game g;
  g.clockBase = 1;
  Form_Load(g);
  g.s.optValue[1] = mode;
  StartGame(g);
  std::vector<computer::View> views;
  uint64_t seed = 1;
  computer::Computer left(0, computer::kHighestLevel, seed), right(1, computer::kHighestLevel, seed);
  while (static_cast<int>(views.size()) < ticks) {
    views.push_back(computer::ViewOf(g));
    for (computer::Computer* c : {&left, &right})
      for (const auto& e : c->OnTick(views.back())) (e.down ? Form_KeyDown : Form_KeyUp)(g, e.key);
    RunTimer(g, Timer1);
    if (g.s.gameState != 0) {
      StartGame(g);
      left = computer::Computer(0, computer::kHighestLevel, ++seed);
      right = computer::Computer(1, computer::kHighestLevel, seed);
    }
  }
  return views;
}

// The time of one tick of computer c on view v: the least of three runs on copies of c, so that a
// moment the shared machine gave to another program does not count as the computer's.
double TickSeconds(const computer::Computer& c, const computer::View& v) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    computer::Computer copy = c;
    const auto start = std::chrono::steady_clock::now();
    auto events = copy.OnTick(v);
    const auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(events);
    best = std::min(best, std::chrono::duration<double>(stop - start).count());
  }
  return best;
}

// One iteration is one play tick of the computer of level state.range(0).
void PerTick(benchmark::State& state, int16_t mode) {
  static const std::vector<computer::View> kViews[3] = {{}, Views(kModeWall, 20000), Views(kModeBingo, 20000)};
  const std::vector<computer::View>& views = kViews[mode];
  const int level = static_cast<int>(state.range(0));
  computer::Computer c(0, level, 7);
  std::vector<double> micros, choices;
  micros.reserve(views.size());
  size_t i = 0;
  for (auto _ : state) {
    const double seconds = TickSeconds(c, views[i]);
    const auto events = c.OnTick(views[i]);
    // A tick that presses a key is one on which the computer chose a move.
    if (std::any_of(events.begin(), events.end(), [](const computer::KeyEvent& e) { return e.down; }))
      choices.push_back(seconds * 1e6);
    state.SetIterationTime(seconds);
    micros.push_back(seconds * 1e6);
    if (++i == views.size()) i = 0;
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["worst_us"] = micros.back();
  std::sort(choices.begin(), choices.end());
  if (!choices.empty()) state.counters["choice_median_us"] = choices[choices.size() / 2];
  state.counters["choices"] = static_cast<double>(choices.size());
}

BENCHMARK_CAPTURE(PerTick, wall, kModeWall)->DenseRange(1, 5)->UseManualTime()->Iterations(20000);
BENCHMARK_CAPTURE(PerTick, bingo, kModeBingo)->DenseRange(1, 5)->UseManualTime()->Iterations(20000);

}  // namespace
}  // namespace vorlix::bench

BENCHMARK_MAIN();
