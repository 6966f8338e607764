// The built-in option and stage tables.
#pragma once
#include "state.h"

namespace vorlix {

// Fills the six options, the option texts, the twenty stage maps and the cleared marks.
void InitTables(GameState& s);

}  // namespace vorlix
