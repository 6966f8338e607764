// The game state as one line of JSON, for the script runner and the tests.
#pragma once
#include <string>

#include "game.h"

namespace vorlix {

std::string StateJson(Game& g);

}  // namespace vorlix
