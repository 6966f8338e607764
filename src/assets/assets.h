// The pictures and the baked glyphs built into the program; the game opens no file at run time.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

namespace vorlix {

enum class Asset { Typ0, Typ1, Typ2, Typ3, Titl, Icon, Glyphs };

std::span<const uint8_t> AssetBytes(Asset asset);
// The name of an asset for messages: "typ0", "titl", "icon", "glyphs", ...
const char* AssetName(Asset asset);

// Where the game takes its assets from: AssetBytes, or in a test one that hands out damaged files.
using AssetSource = std::function<std::span<const uint8_t>(Asset)>;

}  // namespace vorlix
