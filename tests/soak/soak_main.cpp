// vorlix-soak: drives the game from program start through menus, games and results with
// pseudo-random key presses and releases on every tick, and checks the invariants after each tick.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>

#include "driver.h"
#include "invariants.h"
#include "screens.h"
#include "state_json.h"

namespace {

using vorlix::Game;
namespace vk = vorlix::vk;

constexpr int16_t kMoveKeys[] = {vk::A, vk::D, vk::W, vk::X, vk::Left, vk::Right, vk::Up, vk::Down};

// The screen a tick belongs to, from the timer that runs it.
enum class Screen { Menu, Play, Result };

class KeyStorm {
 public:
  explicit KeyStorm(uint64_t seed) : rng_(seed) {}

  // Presses and releases keys for the screen the game is on. The odds are chosen so that a run
  // visits every screen often: the menu starts a game within a few seconds, most games run until
  // a hole is pushed out, a bingo or a goal, and only now and then ends by a give-up key or
  // Escape; the result screen moves on within a second or two.
  void Act(Game& g, Screen screen) {
    // On a new screen a player mostly lets go of the keys that ended the last one; now and then a
    // key stays held into the next screen, which that screen then sees on its first tick.
    if (screen != last_ && Chance(9, 10))
      for (const int k : {vk::Space, vk::Escape, vk::P, vk::T}) Release(g, static_cast<int16_t>(k));
    last_ = screen;
    if (Chance(1, 20)) Toggle(g, kMoveKeys[Below(8)]);
    if (Chance(1, 50)) ReleaseAny(g);
    if (Chance(1, 400)) Toggle(g, static_cast<int16_t>(Below(256)));  // keys no screen uses, too
    if (Chance(1, 50000)) vorlix::Form_LostFocus(g);
    switch (screen) {
      case Screen::Menu:
        if (Chance(1, 4)) Toggle(g, kMoveKeys[Below(8)]);
        if (Chance(1, 40)) Toggle(g, vk::Space);
        for (const int k : {vk::K, vk::Q, vk::J})
          if (Chance(1, 60)) Toggle(g, static_cast<int16_t>(k));
        break;
      case Screen::Play:
        if (Chance(1, 3)) Toggle(g, kMoveKeys[Below(8)]);
        if (Chance(1, 100)) Release(g, vk::Space);
        if (Chance(1, 30)) Release(g, vk::Escape);
        if (Chance(1, 20)) Release(g, vk::P);
        if (Chance(1, 20)) Release(g, vk::T);
        if (Chance(1, 6000)) Press(g, vk::P);
        if (Chance(1, 6000)) Press(g, vk::T);
        if (Chance(1, 12000)) Press(g, vk::Escape);
        break;
      case Screen::Result:
        if (Chance(1, 25)) Toggle(g, vk::Space);
        if (Chance(1, 40)) Toggle(g, vk::Escape);
        break;
    }
  }

 private:
  bool Chance(uint64_t one, uint64_t in) { return rng_() % in < one; }
  uint64_t Below(uint64_t n) { return rng_() % n; }
  static void Press(Game& g, int16_t k) { vorlix::Form_KeyDown(g, k); }
  static void Release(Game& g, int16_t k) { vorlix::Form_KeyUp(g, k); }
  static void Toggle(Game& g, int16_t k) {
    if (g.s.keyState[k]) Release(g, k);
    else Press(g, k);
  }
  void ReleaseAny(Game& g) {
    const auto start = static_cast<int16_t>(Below(256));
    for (int16_t i = 0; i < 256; ++i) {
      const auto k = static_cast<int16_t>((start + i) % 256);
      if (g.s.keyState[k]) {
        Release(g, k);
        return;
      }
    }
  }

  std::mt19937_64 rng_;
  Screen last_ = Screen::Menu;
};

struct Tally {
  int64_t started[3] = {0, 0, 0};
  int64_t ended[100] = {};
  int64_t backToMenu = 0;
  int64_t playTicks = 0;
  int64_t frames = 0;
};

bool ParseNumber(const char* text, int64_t& value) {
  const std::string s(text);
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
  int64_t seed = 0, ticks = 0, composeEvery = 97;
  if (argc < 3 || argc > 4 || !ParseNumber(argv[1], seed) || !ParseNumber(argv[2], ticks) || ticks < 0 ||
      (argc == 4 && (!ParseNumber(argv[3], composeEvery) || composeEvery < 1))) {
    std::cerr << "usage: vorlix-soak SEED TICKS [COMPOSE_EVERY]\n"
                 "  runs TICKS timer ticks with random keys from SEED, checking the invariants after each;\n"
                 "  composes the frame every COMPOSE_EVERY ticks that changed it (default 97)\n";
    return 2;
  }

  Game g;
  g.clockBase = seed;
  vorlix::Form_Load(g);
  KeyStorm storm(static_cast<uint64_t>(seed));
  vorlix::soak::Memory memory;
  Tally tally;
  vorlix::Surface frame;
  int64_t tick = 0;

  const auto fail = [&](const std::string& what) {
    std::cerr << "vorlix-soak: seed " << seed << " tick " << tick << ": " << what << "\n"
              << vorlix::StateJson(g) << "\n";
    return 1;
  };

  if (const std::string broken = vorlix::soak::CheckInvariants(g, memory); !broken.empty()) return fail(broken);
  while (tick < ticks) {
    // One tick at a time, exactly as the shared dispatch runs them, so that every single tick is
    // checked even when two timers fall due together.
    const int64_t at = vorlix::NextTickTime(g);
    if (at < 0) return fail("no timer is running");
    const int timer = g.win.NextDue(at);
    const bool wasPlaying = g.win.timer(vorlix::Timer1).interval > 0;
    const bool wasOnMenu = g.win.timer(vorlix::Timer3).interval > 0;
    g.win.SetNow(at);
    g.win.Ticked(timer, at);
    vorlix::RunTimer(g, timer);
    ++tick;

    const bool playing = g.win.timer(vorlix::Timer1).interval > 0;
    const bool onMenu = g.win.timer(vorlix::Timer3).interval > 0;
    const bool onResult = g.win.timer(vorlix::Timer2).interval > 0;
    if (playing && g.s.gameState == 0 && timer != vorlix::Timer1) ++tally.started[g.s.optValue[1]];
    if (wasPlaying && !playing && g.s.gameState != 0) ++tally.ended[g.s.gameState];
    if (!wasOnMenu && onMenu) ++tally.backToMenu;
    if (timer == vorlix::Timer1) ++tally.playTicks;
    if (static_cast<int>(playing) + static_cast<int>(onMenu) + static_cast<int>(onResult) != 1)
      return fail("not exactly one screen's timer runs");

    if (const std::string broken = vorlix::soak::CheckInvariants(g, memory); !broken.empty()) return fail(broken);
    if (tick % composeEvery == 0 && g.win.dirty()) {
      g.win.Compose(frame);
      g.win.ClearDirty();
      ++tally.frames;
    }
    storm.Act(g, playing ? Screen::Play : (onResult ? Screen::Result : Screen::Menu));
  }

  std::printf("vorlix-soak: seed %lld: %lld ticks, all invariants held\n", static_cast<long long>(seed),
              static_cast<long long>(tick));
  std::printf("  games started: %lld single-player, %lld WALL, %lld BINGO\n", static_cast<long long>(tally.started[0]),
              static_cast<long long>(tally.started[1]), static_cast<long long>(tally.started[2]));
  const int64_t games = tally.started[0] + tally.started[1] + tally.started[2];
  std::printf("  %lld play ticks, %.0f per game\n", static_cast<long long>(tally.playTicks),
              games ? static_cast<double>(tally.playTicks) / static_cast<double>(games) : 0.0);
  std::printf("  games ended by code:");
  for (int code = 1; code <= 9; ++code)
    std::printf(" %d:%lld", code, static_cast<long long>(tally.ended[code]));
  std::printf("\n  back to the menu %lld times, %lld frames composed\n", static_cast<long long>(tally.backToMenu),
              static_cast<long long>(tally.frames));
  return 0;
}
