// The play tick: the players' steps, the scroll counter, the end tests, Escape and the hand-off
// to the result screen.
#include "engine.h"
#include "screens.h"

namespace vorlix {
namespace {

void PlayerStep(Game& g, int32_t p) {
  switch (g.s.phase[p]) {
    case 0: IdleStep(g, p); break;
    case 1: SlidingStep(g, p); break;
    case 2: SettlingStep(g, p); break;
    default: BreakingStep(g, p); break;
  }
}

void CountScroll(Game& g) {
  GameState& s = g.s;
  if (s.scrollCount > s.scrollDelay) {
    if (s.optValue[1] == kModeSolo) ScrollSolo(g);
    else ScrollDuel(g);
    s.scrollCount = 1;
  } else {
    s.scrollCount += 1;
  }
}

void TestEnd(Game& g) {
  GameState& s = g.s;
  const bool solo = s.optValue[1] == kModeSolo;
  if (s.gameState == 0) {
    const bool out1 = s.posY[1] > 7 && s.phase[1] == 0;
    const bool out0 = !solo && s.posY[0] > 7 && s.phase[0] == 0;
    if (out0 && out1) s.gameState = 3;
    else if (out0) s.gameState = 2;
    else if (out1) s.gameState = 1;
  }
  if (s.keyState[vk::P]) s.gameState = 7;
  if (!solo && s.keyState[vk::T]) s.gameState = 8;
}

}  // namespace

void Timer1_Timer(Game& g) {
  GameState& s = g.s;
  for (s.curPlayer = s.firstPlayer; s.curPlayer <= 1; ++s.curPlayer) PlayerStep(g, s.curPlayer);
  CountScroll(g);
  TestEnd(g);
  // On the tick that ends the game the result takes precedence over Escape: the result screen
  // sees the still-held Escape on its own next tick, so the result is shown and counted once.
  if (s.keyState[vk::Escape] && s.gameState == 0) {
    ReturnToMenu(g);  // Timer2 is already stopped during play
    return;
  }
  if (s.gameState != 0) {
    g.win.SetInterval(Timer1, 0);
    g.win.SetInterval(Timer2, 50);
  }
}

}  // namespace vorlix
