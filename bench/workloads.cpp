// The benchmarks' workloads: a WALL game played by keys going round, the menu and a game screen.
#include "workloads.h"

#include "engine.h"
#include "screens.h"
#include "setup.h"

namespace vorlix::bench {

void StartFast(Game& g, int16_t mode) {
  g.s.optValue[1] = mode;
  g.s.optValue[6] = 1;
  StartGame(g);
}

PlayTicks::PlayTicks(Game& g) : g_(g) {
  Form_Load(g_);
  StartFast(g_, kModeWall);
}

void PlayTicks::Tick() {
  static constexpr int kKeys[4][2] = {{vk::A, vk::Left}, {vk::W, vk::Up}, {vk::D, vk::Right}, {vk::X, vk::Down}};
  const auto& held = kKeys[(tick_ / 10) % 4];
  if (tick_ % 10 == 0) {
    g_.s.keyState.fill(0);
    Form_KeyDown(g_, static_cast<int16_t>(held[0]));
    Form_KeyDown(g_, static_cast<int16_t>(held[1]));
  }
  Timer1_Timer(g_);
  bothMoving_ += (g_.s.phase[0] != 0 && g_.s.phase[1] != 0) ? 1 : 0;
  ++tick_;
}

bool PlayTicks::over() const { return g_.s.gameState != 0; }

void PlayTicks::Restart() { StartFast(g_, kModeWall); }

void MenuScreen(Game& g) {
  Form_Load(g);
  Timer3_Timer(g);
}

void PlayScreen(Game& g) {
  Form_Load(g);
  StartFast(g, kModeWall);
  for (int i = 0; i < 60; ++i) Timer1_Timer(g);
}

}  // namespace vorlix::bench
