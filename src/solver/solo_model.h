// A compact model of the single-player play tick, with no window behind it, for searches that
// try far more positions than copies of the whole game would allow. It must follow the play
// engine tick for tick; tests/solver holds the two together.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "state.h"

namespace vorlix::solver {

// Arrow keys as a set of bits, named by the direction the block moves.
enum KeyBit : uint8_t { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };
constexpr int kArrowCodes[4] = {vk::Left, vk::Right, vk::Up, vk::Down};
constexpr const char* kArrowNames[4] = {"Left", "Right", "Up", "Down"};

struct SoloState {
  // Ring rows 1..16 of the board, columns 0..4; row 0 unused.
  std::array<std::array<int8_t, 5>, 17> board{};
  int16_t ringTop = 16;
  int32_t scrollPos = 0;
  int32_t scrollCount = 1;
  int16_t posX = 2, posY = 4;  // player 1's hole (while idle) or the cell it left (during a move)
  int16_t dx = 0, dy = 0;
  int16_t slideX = 0, slideY = 0;
  int32_t phase = 0;
  std::array<int16_t, 5> matchDir{};
  int32_t gameState = 0;
  int32_t tick = 0;  // play ticks run since the game started

  bool operator==(const SoloState&) const = default;
};

// The ring row that window row r shows at the state's ringTop (player 1's window).
inline int RingRow(const SoloState& s, int r) { return ((8 + s.ringTop + r + 15) % 16) + 1; }
// The window row at which ring row R stands, in -7..8 (rows below 8 wrap to the top).
inline int WindowRow(const SoloState& s, int R) {
  const int w = ((R - 8 - s.ringTop) % 16 + 32) % 16;  // 0..15
  return w <= 8 ? w : w - 16;
}
inline int8_t& CellAt(SoloState& s, int c, int r) { return s.board[RingRow(s, r)][c]; }

// The state right after StartGame has loaded a stage map (95 characters) in the single-player mode.
SoloState LoadSoloStage(const std::string& map);
// The single-player part of a game's record, for comparing with the real game.
SoloState FromRecord(const GameState& s, int32_t tick);
// One play tick with the given arrow keys held (KeyBit set).
void SoloTick(SoloState& s, uint8_t keys);
// The play tick (counted from the start of the game) at which ring turn number n (1, 2, ...) comes.
constexpr int32_t TurnTick(int32_t n) { return 123 + 120 * (n - 1); }
// Ring turns made up to and including play tick t.
constexpr int32_t TurnsBy(int32_t t) { return t < 123 ? 0 : 1 + (t - 123) / 120; }

}  // namespace vorlix::solver
