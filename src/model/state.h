// The game's state record: every field under its own name, with its width and size.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "key_codes.h"

namespace vorlix {

struct GameState {
  // Board and ring: rows 1..16 of board form the ring; rowMap turns a window index into a ring row.
  std::array<std::array<int16_t, 6>, 21> board{};
  std::array<int16_t, 34> rowMap{};
  int16_t ringTop = 0;
  int32_t scrollPos = 0;
  int32_t scrollStep = 0;
  int16_t scrollDelay = 0;
  int32_t scrollCount = 0;

  // Players: entries 0 and 1 belong to player 0 and 1; posX(2+p)/posY(2+p) hold the move delta,
  // posY(5+p) the window row of player p's completed bingo row.
  std::array<int16_t, 5> posX{};
  std::array<int16_t, 7> posY{};
  std::array<int16_t, 3> slideX{};
  std::array<int16_t, 3> slideY{};
  int16_t slideStep = 0;
  std::array<int32_t, 3> phase{};
  std::array<int16_t, 17> matchDir{};
  int16_t curPlayer = 0;
  int16_t firstPlayer = 0;
  std::array<int32_t, 3> score{};
  int32_t gameState = 0;
  int16_t bingoX = 0;
  int32_t bingoDir = 0;

  // Options, stages and menu. optText is indexed [value][option].
  std::array<int16_t, 11> optValue{};
  std::array<int16_t, 11> optMin{};
  std::array<int16_t, 11> optMax{};
  // Without braces on purpose: clang 14 (C++20) crashes on any local GameState when this nested
  // array of strings has a braced initializer; the strings start empty either way.
  std::array<std::array<std::string, 6>, 11> optText;
  int16_t menuCursor = 0;
  int16_t colourCount = 0;
  int16_t blockCount = 0;
  std::array<std::string, 26> stageMap{};
  std::array<int16_t, 26> stageClear{};
  int16_t bonusState = 0;

  std::array<uint8_t, 256> keyState{};
};

// Game modes, the values of option 1.
constexpr int16_t kModeSolo = 0;
constexpr int16_t kModeWall = 1;
constexpr int16_t kModeBingo = 2;

// Cell (c, r) of player p: the board cell in ring row rowMap(8p + ringTop + r).
inline int16_t& Cell(GameState& s, int32_t p, int32_t c, int32_t r) {
  return s.board[s.rowMap[8 * p + s.ringTop + r]][c];
}

}  // namespace vorlix
