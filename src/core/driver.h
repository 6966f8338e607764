// Time for both front ends: the timers' handlers, and running every tick that falls due.
#pragma once
#include "game.h"

namespace vorlix {

// Runs the handler of one timer; a key tapped before it is released after it.
void RunTimer(Game& g, int timer);
// Runs every tick due at or before `until`, one at a time in time order (Timer1 before Timer2
// before Timer3 on a tie), then sets the window's time to `until`. Returns the ticks run.
int64_t AdvanceTo(Game& g, int64_t until);
// The time of the next tick of any running timer, or -1 when none runs.
int64_t NextTickTime(const Game& g);

}  // namespace vorlix
