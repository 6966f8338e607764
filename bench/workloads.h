// The workloads of the play tick and of the frame composition, shared by vorlix-bench (Google
// Benchmark, native) and the page benchmark (WebAssembly in a browser), so both time the same work.
//
//   Game g;
//   PlayTicks play(g);                   // a WALL game at scroll speed 1, keys going round
//   play.Tick();                         // one play tick: time this
//   if (play.over()) play.Restart();     // outside the timing
//   MenuScreen(g2); g2.win.Compose(frame);   // time the composition of the menu
#pragma once
#include <cstdint>

#include "game.h"

namespace vorlix::bench {

// A game in the given mode, with scroll speed 1 so that every play tick takes a scroll step.
void StartFast(Game& g, int16_t mode);

// Both players hold keys that go round left, up, right, down, ten ticks each, so that both holes
// keep moving.
class PlayTicks {
 public:
  explicit PlayTicks(Game& g);
  void Tick();
  bool over() const;
  void Restart();
  std::int64_t ticks() const { return tick_; }
  std::int64_t bothMoving() const { return bothMoving_; }

 private:
  Game& g_;
  std::int64_t tick_ = 0, bothMoving_ = 0;
};

// The menu as its first tick leaves it.
void MenuScreen(Game& g);
// A WALL game 60 ticks after its start.
void PlayScreen(Game& g);

}  // namespace vorlix::bench
