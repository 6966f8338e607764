// vorlix-net-bench: what rollback costs. Saving the whole game before a play tick, putting it
// back, and a rollback of eight play ticks (put back, then eight ticks again), beside a
// memcpy of the bytes one copy holds, the floor a save cannot beat; and the bytes themselves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "driver.h"
#include "game.h"
#include "game_copy.h"
#include "screens.h"
#include "setup.h"

namespace vorlix::bench {
namespace {

// A WALL game in play at speed 1, both players holding a key, a few seconds in.
void InPlay(Game& g) {
  Form_Load(g);
  g.s.optValue[1] = kModeWall;
  g.s.optValue[6] = 1;
  StartGame(g);
  Form_KeyDown(g, vk::A);
  Form_KeyDown(g, vk::Up);
  AdvanceTo(g, g.win.now() + 3000);
}

void Save(benchmark::State& state) {
  Game g;
  InPlay(g);
  net::GameCopy copy(g);
  copy.Save(g);  // shapes the storage once, as the scheduler's reused copies are
  for (auto _ : state) {
    copy.Save(g);
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(copy.bytes());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(copy.bytes()));
}

void Restore(benchmark::State& state) {
  Game g;
  InPlay(g);
  net::GameCopy copy(g);
  copy.Save(g);
  for (auto _ : state) {
    copy.Restore(g);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(copy.bytes()));
}

// Put back eight play ticks (400 ms) and play them again, saving before every third as the
// scheduler does (a copy once the newest is 150 ms old).
void RollbackEightTicks(benchmark::State& state) {
  Game g;
  InPlay(g);
  net::GameCopy base(g);
  std::vector<net::GameCopy> saved(3, net::GameCopy(g));
  base.Save(g);
  const int64_t from = g.win.now();
  for (auto _ : state) {
    base.Restore(g);
    for (int i = 0; i < 8; ++i) {
      if (i % 3 == 0) saved[static_cast<size_t>(i / 3)].Save(g);
      AdvanceTo(g, from + 50 * (i + 1));
    }
    benchmark::ClobberMemory();
  }
}

void MemcpyOfACopy(benchmark::State& state) {
  Game g;
  InPlay(g);
  net::GameCopy copy(g);
  copy.Save(g);
  std::vector<uint8_t> a(copy.bytes(), 0x5A), b(copy.bytes(), 0);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}

BENCHMARK(Save)->Unit(benchmark::kMicrosecond);
BENCHMARK(Restore)->Unit(benchmark::kMicrosecond);
BENCHMARK(RollbackEightTicks)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyOfACopy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlix::bench

BENCHMARK_MAIN();
