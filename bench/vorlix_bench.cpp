// vorlix-bench: the play tick, the start of a game, the menu tick and the composition of a frame,
// each beside a memcpy of the bytes the operation has to write, which is the floor it cannot beat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine.h"
#include "floor_reporter.h"
#include "game.h"
#include "screens.h"
#include "setup.h"
#include "workloads.h"

namespace vorlix::bench {
namespace {

constexpr std::int64_t kPixel = 4;  // bytes of one 0x00RRGGBB pixel

// The play tick's unavoidable work is the scroll step: every pixel of both 200 x 360 wells but
// the entering top line moves one line down. The sliding tiles come on top of it.
constexpr std::int64_t kPlayTickBytes = 2 * 200 * 359 * kPixel;
// StartGame repaints the whole window (the frame tiles, 559 x 359), both bars (481 x 41), both
// wells (200 x 360) and the overview (100 x 321 as far as it is seen).
constexpr std::int64_t kStartGameBytes = (559 * 359 + 2 * 481 * 41 + 2 * 200 * 360 + 100 * 321) * kPixel;
// The menu's full redraw copies the chosen sheet into work (clipped to 329 x 200) and redraws the
// preview: with 3 colours, 3 blocks and 5 slot tiles in each of the two columns (the slot below
// the first block reads outside every surface and writes nothing).
constexpr std::int64_t kMenuTickBytes = (329 * 200 + 16 * 40 * 40) * kPixel;
// A composed frame writes every pixel of the 559 x 359 client area once.
constexpr std::int64_t kComposeBytes = 559 * 359 * kPixel;

void Memcpy(benchmark::State& state, std::int64_t bytes) {
  std::vector<std::uint8_t> from(static_cast<size_t>(bytes), 0x5A), to(static_cast<size_t>(bytes), 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// The play tick; a game that ends anyway is started again outside the timing.
void PlayTick(benchmark::State& state) {
  Game g;
  PlayTicks play(g);
  std::int64_t restarts = 0;
  for (auto _ : state) {
    play.Tick();
    if (play.over()) {
      state.PauseTiming();
      play.Restart();
      ++restarts;
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(state.iterations() * kPlayTickBytes);
  state.counters["both_moving"] = benchmark::Counter(static_cast<double>(play.bothMoving()) / static_cast<double>(play.ticks()));
  state.counters["restarts"] = static_cast<double>(restarts);
}

void StartGameIn(benchmark::State& state, int16_t mode) {
  Game g;
  Form_Load(g);
  g.s.optValue[1] = mode;
  for (auto _ : state) {
    StartGame(g);
    benchmark::DoNotOptimize(g.s.board);
  }
  state.SetBytesProcessed(state.iterations() * kStartGameBytes);
}

// The menu tick with the forced full redraw: Label5(4) showing "99" makes the tick redraw the menu
// and the preview whatever the keys say.
void MenuTick(benchmark::State& state) {
  Game g;
  Form_Load(g);
  for (auto _ : state) {
    Label5(g, 4).text = "99";
    Timer3_Timer(g);
  }
  state.SetBytesProcessed(state.iterations() * kMenuTickBytes);
}

// Composes the game's current screen on every iteration; the first composition, outside the
// timing, renders the labels' text once as the running game would.
void ComposeRepeatedly(benchmark::State& state, Game& g) {
  Surface frame;
  g.win.Compose(frame);
  for (auto _ : state) {
    g.win.Compose(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kComposeBytes);
}

void ComposeMenu(benchmark::State& state) {
  Game g;
  MenuScreen(g);
  ComposeRepeatedly(state, g);
}

void ComposePlay(benchmark::State& state) {
  Game g;
  PlayScreen(g);
  ComposeRepeatedly(state, g);
}

struct Entry {
  std::string name;
  std::int64_t bytes;
  double target;  // 0 = no target
  std::function<void(benchmark::State&)> run;
};

}  // namespace
}  // namespace vorlix::bench

int main(int argc, char** argv) {
  using namespace vorlix;
  using namespace vorlix::bench;
  const std::vector<Entry> entries = {
      {"PlayTick/wall_speed1", kPlayTickBytes, 3.0, PlayTick},
      {"StartGame/solo", kStartGameBytes, 0, [](benchmark::State& s) { StartGameIn(s, kModeSolo); }},
      {"StartGame/wall", kStartGameBytes, 0, [](benchmark::State& s) { StartGameIn(s, kModeWall); }},
      {"StartGame/bingo", kStartGameBytes, 0, [](benchmark::State& s) { StartGameIn(s, kModeBingo); }},
      {"MenuTick/full_redraw", kMenuTickBytes, 0, MenuTick},
      {"Compose/menu", kComposeBytes, 3.0, ComposeMenu},
      {"Compose/play", kComposeBytes, 3.0, ComposePlay},
  };
  std::map<std::string, std::int64_t> bytes;
  std::map<std::string, double> targets;
  for (const Entry& e : entries) {
    // The floor runs right before its operation, in the same process and the same conditions.
    const std::int64_t n = e.bytes;
    benchmark::RegisterBenchmark((e.name + kFloorSuffix).c_str(), [n](benchmark::State& s) { Memcpy(s, n); });
    benchmark::RegisterBenchmark(e.name.c_str(), e.run);
    bytes[e.name] = e.bytes;
    if (e.target > 0) targets[e.name] = e.target;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FloorReporter reporter(bytes, targets);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.Status();
}
