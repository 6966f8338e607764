// The game's invariants as one check over a whole Game, for the soak run.
#pragma once
#include <cstdint>
#include <string>

#include "game.h"

namespace vorlix::soak {

// What the checker remembers between ticks: the mode of the board that the last game left, and
// whether a game has ever been set up (before that the board and rowMap are still all zero).
struct Memory {
  bool boardSet = false;
  int16_t boardMode = 0;
};

// Updates `memory` from the state after a tick and returns the first invariant that is broken, or
// an empty string when all hold.
std::string CheckInvariants(const Game& g, Memory& memory);

}  // namespace vorlix::soak
