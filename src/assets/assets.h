// The pictures and the baked glyphs built into the program; the game opens no file at run time.
#pragma once
#include <cstdint>
#include <span>

namespace vorlix {

enum class Asset { Typ0, Typ1, Typ2, Typ3, Titl, Icon, Glyphs };

std::span<const uint8_t> AssetBytes(Asset asset);

}  // namespace vorlix
