// One number for the whole game: the state record, the start-up permutation, the timers and the
// composed frame. Two games that hash alike at the same virtual time show and will play alike.
#pragma once
#include <cstdint>

#include "game.h"

namespace vorlix::net {

uint64_t HashGame(const Game& g);

}  // namespace vorlix::net
