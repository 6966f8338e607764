// The timer dispatch shared by the desktop loop and the script runner.
#include "driver.h"

#include <limits>

#include "engine.h"
#include "screens.h"

namespace vorlix {

void RunTimer(Game& g, int timer) {
  switch (timer) {
    case Timer1: Timer1_Timer(g); break;
    case Timer2: Timer2_Timer(g); break;
    case Timer3: Timer3_Timer(g); break;
    default: break;
  }
  ReleaseTappedKeys(g);
}

int64_t AdvanceTo(Game& g, int64_t until) {
  int64_t ticks = 0;
  for (int next = g.win.NextDue(until); next >= 0; next = g.win.NextDue(until)) {
    const int64_t at = g.win.timer(next).due;
    g.win.SetNow(at);
    // The count moves on before the handler runs, so a handler that sets its own interval
    // restarts it from now.
    g.win.Ticked(next, at);
    RunTimer(g, next);
    ++ticks;
  }
  g.win.SetNow(until);
  return ticks;
}

int64_t NextTickTime(const Game& g) {
  int64_t best = -1;
  for (int i = 0; i < Window::kTimerCount; ++i) {
    const Timer& t = g.win.timer(i);
    if (t.interval > 0 && (best < 0 || t.due < best)) best = t.due;
  }
  return best;
}

}  // namespace vorlix
