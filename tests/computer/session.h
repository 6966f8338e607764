// A two-player game on the virtual clock with a computer in either well or both, every key event
// of the computers logged with its time.
#pragma once
#include <memory>
#include <vector>

#include "computer.h"
#include "fixture.h"

namespace vorlix::testing {

struct LoggedKey {
  int64_t at;
  int well;
  computer::KeyEvent event;
  bool operator==(const LoggedKey&) const = default;
};

struct Session {
  Game g;
  std::unique_ptr<computer::Computer> players[2];
  std::vector<LoggedKey> log;

  // levels[w] < 0: nobody plays well w.
  Session(int16_t mode, int leftLevel, int rightLevel, uint64_t seed, int64_t clock = 1, int16_t speed = 2) {
    g.clockBase = clock;
    Form_Load(g);
    g.s.optValue[1] = mode;
    g.s.optValue[6] = speed;
    const int levels[2] = {leftLevel, rightLevel};
    for (int w = 0; w <= 1; ++w)
      if (levels[w] >= 0) players[w] = std::make_unique<computer::Computer>(w, levels[w], seed);
    StartGame(g);
  }

  bool Running() const { return g.win.timer(Timer1).interval > 0; }

  // The computers answer what the last tick showed, then the next tick runs.
  void Tick() {
    const computer::View view = computer::ViewOf(g);
    for (int w = 0; w <= 1; ++w) {
      if (!players[w]) continue;
      for (const auto& e : players[w]->OnTick(view)) {
        log.push_back({g.win.now(), w, e});
        (e.down ? Form_KeyDown : Form_KeyUp)(g, e.key);
      }
    }
    AdvanceTo(g, NextTickTime(g));
  }

  // Plays until the game ends or `ticks` ticks have run; true when it ended.
  bool Play(int ticks) {
    for (int i = 0; i < ticks && Running(); ++i) Tick();
    return !Running();
  }
};

}  // namespace vorlix::testing
