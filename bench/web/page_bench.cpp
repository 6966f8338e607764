// The page benchmark's exports: microseconds per play tick and per composed frame, timed with the
// browser's clock over many repetitions (its coarse resolution divided away).
#include <emscripten.h>

#include <cstdint>

#include "game.h"
#include "workloads.h"

namespace {

using vorlix::Game;
using vorlix::Surface;

// Runs `n` of fn(); the milliseconds they took.
template <typename Fn>
double Time(std::int64_t n, Fn&& fn) {
  const double start = emscripten_get_now();
  for (std::int64_t i = 0; i < n; ++i) fn();
  return emscripten_get_now() - start;
}

}  // namespace

extern "C" {

// µs per play tick over `n` ticks; a game that ends is started again outside the timing.
EMSCRIPTEN_KEEPALIVE double vorlix_bench_play_tick(int n) {
  Game g;
  vorlix::bench::PlayTicks play(g);
  double ms = 0;
  for (int done = 0; done < n;) {
    const double start = emscripten_get_now();
    while (done < n && !play.over()) {
      play.Tick();
      ++done;
    }
    ms += emscripten_get_now() - start;
    if (play.over()) play.Restart();
  }
  return ms * 1000.0 / n;
}

// µs per composition of the menu (screen 0) or of a WALL game (screen 1), over `n` frames.
EMSCRIPTEN_KEEPALIVE double vorlix_bench_compose(int screen, int n) {
  Game g;
  if (screen == 0) vorlix::bench::MenuScreen(g);
  else vorlix::bench::PlayScreen(g);
  Surface frame;
  g.win.Compose(frame);
  volatile std::uint32_t sink = 0;
  const double ms = Time(n, [&] {
    g.win.Compose(frame);
    sink = sink + frame.pixels[static_cast<size_t>(n) % frame.pixels.size()];
  });
  return ms * 1000.0 / n;
}

}  // extern "C"
