// A started game for the unit tests, with helpers to set up boards and run ticks.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "driver.h"
#include "engine.h"
#include "game.h"
#include "screens.h"
#include "setup.h"

namespace vorlix::testing {

// A game after Form_Load, with the clock at a fixed reading.
struct StartedGame : ::testing::Test {
  Game g;
  void SetUp() override {
    g.clockBase = 1;
    Form_Load(g);
  }
  GameState& s() { return g.s; }
  void Hold(std::initializer_list<int> keys) {
    for (int k : keys) Form_KeyDown(g, static_cast<int16_t>(k));
  }
  void Release(std::initializer_list<int> keys) {
    for (int k : keys) Form_KeyUp(g, static_cast<int16_t>(k));
  }
  void ReleaseAll() { g.s.keyState.fill(0); }
};

// Whether the 40 x 40 square at (x, y) of a surface equals the tile of code v in work.
inline bool ShowsTile(Game& g, const Surface& on, int32_t v, int32_t x, int32_t y) {
  const Surface& sheet = work(g).surface;
  for (int32_t j = 0; j < kTile; ++j)
    for (int32_t i = 0; i < kTile; ++i)
      if (!on.Contains(x + i, y + j) || on.At(x + i, y + j) != sheet.At(TileX(v) + i, TileY(v) + j)) return false;
  return true;
}

}  // namespace vorlix::testing
