// vorlix-computer-bench: the computer player's time per play tick, replayed over the views of long
// games between two computers of the highest level; median and worst of every tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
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
    Timer1_Timer(g);
    if (g.s.gameState != 0) {
      StartGame(g);
      left = computer::Computer(0, computer::kHighestLevel, ++seed);
      right = computer::Computer(1, computer::kHighestLevel, seed);
    }
  }
  return views;
}

// The thread's CPU time: a tick's cost without the time other programs on a shared machine take.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One iteration is one play tick of the computer of level state.range(0).
void PerTick(benchmark::State& state, int16_t mode) {
  static const std::vector<computer::View> kViews[3] = {{}, Views(kModeWall, 20000), Views(kModeBingo, 20000)};
  const std::vector<computer::View>& views = kViews[mode];
  const int level = static_cast<int>(state.range(0));
  computer::Computer c(0, level, 7);
  std::vector<double> micros;
  micros.reserve(views.size());
  size_t i = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    auto events = c.OnTick(views[i]);
    const double seconds = ThreadSeconds() - start;
    benchmark::DoNotOptimize(events);
    state.SetIterationTime(seconds);
    micros.push_back(seconds * 1e6);
    if (++i == views.size()) i = 0;
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["worst_us"] = micros.back();
}

BENCHMARK_CAPTURE(PerTick, wall, kModeWall)->DenseRange(1, 5)->UseManualTime()->Iterations(20000);
BENCHMARK_CAPTURE(PerTick, bingo, kModeBingo)->DenseRange(1, 5)->UseManualTime()->Iterations(20000);

}  // namespace
}  // namespace vorlix::bench

BENCHMARK_MAIN();
