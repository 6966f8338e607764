// Assets that fail on purpose, for the programs the failure tests run: one damaged picture,
// damaged glyphs, or memory that runs out while the game is built.
#pragma once
#include <string>

#include "assets.h"

namespace vorlix::testing {

// The fault names: typ0, typ1, typ2, typ3, titl, icon (that picture claims 257 palette colours),
// glyphs (the baked glyphs are a few stray bytes), memory (every later allocation of 64 KiB or more
// fails, as the game's surfaces do when memory is short). Anything else is a sound source.
AssetSource FailingSource(const std::string& fault);

}  // namespace vorlix::testing
