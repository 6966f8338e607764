// Cell codes: what a board cell holds, and by itself which tile of the active sheet draws it.
#pragma once
#include <cstdint>

namespace vorlix {

constexpr int16_t kWall = 10;        // player 0's locked colour 0; a wall in the single-player mode
constexpr int16_t kHole0 = 40;
constexpr int16_t kHole1 = 41;
constexpr int16_t kEmpty = 42;
constexpr int16_t kFrame = 43;
constexpr int16_t kGoal = 44;        // also player 0's bingo marker
constexpr int16_t kMarker1 = 45;
constexpr int16_t kSlotLeft = 46;
constexpr int16_t kSlotRight = 47;

constexpr int32_t kTile = 40;

// The tile of code v lies at ((v mod 10) x 40, (v div 10) x 40) of every sheet.
constexpr int32_t TileX(int32_t v) { return (v % 10) * kTile; }
constexpr int32_t TileY(int32_t v) { return (v / 10) * kTile; }

constexpr int16_t HoleOf(int32_t p) { return static_cast<int16_t>(40 + p); }
constexpr bool IsOwnFree(int32_t p, int32_t v) { return v >= 20 * p && v <= 20 * p + 9; }
constexpr bool IsOwnLocked(int32_t p, int32_t v) { return v >= 20 * p + 10 && v <= 20 * p + 18; }
constexpr bool IsOpponentLocked(int32_t p, int32_t v) { return v >= 30 - 20 * p && v <= 39 - 20 * p; }

}  // namespace vorlix
