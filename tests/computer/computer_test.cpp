// The computer player: its keys, what it reads, its determinism, and the game's generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "session.h"

namespace vorlix::testing {
namespace {

constexpr int kLevels[] = {computer::kRandomLevel, 1, 2, 3, 4, 5};

// Whole games at every level in both modes: every key a computer presses or releases is one of
// its own player's four direction keys, every press is released by the end, and the game's end
// was not a give-up.
TEST(Computer, PressesOnlyItsOwnDirectionKeys) {
  const std::set<int16_t> own[2] = {{vk::A, vk::D, vk::W, vk::X}, {vk::Left, vk::Right, vk::Up, vk::Down}};
  for (const int16_t mode : {kModeWall, kModeBingo})
    for (const int level : kLevels) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << ", level " << level);
      Session session(mode, level, 5 - std::min(level, 4), static_cast<uint64_t>(level + 1));
      ASSERT_TRUE(session.Play(40000));
      EXPECT_NE(session.g.s.gameState, 7);
      EXPECT_NE(session.g.s.gameState, 8);
      int held[2] = {};
      for (const LoggedKey& k : session.log) {
        EXPECT_TRUE(own[k.well].count(k.event.key)) << "key " << k.event.key << " in well " << k.well;
        held[k.well] += k.event.down ? 1 : -1;
        EXPECT_GE(held[k.well], 0);
        EXPECT_LE(held[k.well], 1) << "two keys at once";
      }
      for (int w = 0; w <= 1; ++w)
        for (const auto& e : session.players[w]->Stop()) held[w] -= e.down ? -1 : 1;
      EXPECT_EQ(held[0], 0);
      EXPECT_EQ(held[1], 0);
      EXPECT_FALSE(session.log.empty());
    }
}

// The two wells show nine rows each, the first and last of each shared with the other well: all
// sixteen rows of the ring. A change to any ring row shows in the view...
TEST(ComputerView, ShowsEveryRingRowAndTheHoles) {
  Session session(kModeWall, -1, -1, 1);
  const computer::View before = computer::ViewOf(session.g);
  EXPECT_TRUE(before.playing);
  for (int p = 0; p <= 1; ++p) {
    EXPECT_EQ(before.wells[p].holeX, session.g.s.posX[p]);
    EXPECT_EQ(before.wells[p].holeY, session.g.s.posY[p]);
  }
  for (int row = 1; row <= 16; ++row) {
    Game& g = session.g;
    const int16_t kept = g.s.board[row][3];
    g.s.board[row][3] = kept == 7 ? 6 : 7;
    const computer::View changed = computer::ViewOf(g);
    EXPECT_TRUE(changed.wells[0].cells != before.wells[0].cells || changed.wells[1].cells != before.wells[1].cells)
        << "ring row " << row;
    g.s.board[row][3] = kept;
  }
}

// ...and nothing else reaches a decision: two games that differ in all the window does not show
// (the board's spare rows and column, unused match marks, the generator, the win counters) give the
// same views and the same key events, tick after tick; the count towards the next scroll step and
// the slide offsets, which the game does read, leave the view as it was.
TEST(ComputerView, DecisionsDependOnWhatTheWindowShowsOnly) {
  for (const int16_t mode : {kModeWall, kModeBingo}) {
    Session plain(mode, 4, 5, 9), noisy(mode, 4, 5, 9);
    for (int i = 0; i < 3000 && plain.Running(); ++i) {
      GameState& s = noisy.g.s;
      for (int c = 0; c <= 5; ++c) s.board[0][c] = static_cast<int16_t>(i % 48);
      for (int r = 1; r <= 20; ++r) s.board[r][5] = static_cast<int16_t>((i + r) % 48);
      for (int r = 17; r <= 20; ++r)
        for (int c = 0; c <= 4; ++c) s.board[r][c] = static_cast<int16_t>((i * r + c) % 48);
      s.matchDir[5] = s.matchDir[13] = static_cast<int16_t>(i);
      s.score = {i, 2 * i, 3 * i};
      s.posY[4] = s.posX[4] = static_cast<int16_t>(i);
      noisy.g.rng.Seed(i);
      noisy.g.rng.Next();
      const computer::View seen = computer::ViewOf(noisy.g);
      ASSERT_EQ(computer::ViewOf(plain.g).wells, seen.wells);
      const GameState kept = s;
      s.scrollCount += 7;
      s.slideX = {40, -20, 3};
      s.slideY = {-40, 20, 3};
      EXPECT_EQ(computer::ViewOf(noisy.g).wells, seen.wells);
      s = kept;
      plain.Tick();
      noisy.Tick();
      ASSERT_EQ(plain.log, noisy.log) << "tick " << i;
    }
    EXPECT_GT(plain.log.size(), 100u);
  }
}

// The same seed gives the same key events at the same times; another seed gives others.
TEST(Computer, SameSeedSameKeys) {
  for (const int16_t mode : {kModeWall, kModeBingo}) {
    Session a(mode, 3, 5, 21), b(mode, 3, 5, 21), c(mode, 3, 5, 22);
    a.Play(4000), b.Play(4000), c.Play(4000);
    EXPECT_EQ(a.log, b.log);
    EXPECT_NE(a.log, c.log);
    EXPECT_GT(a.log.size(), 200u);
  }
}

// The boards are the game's own: each board a session with computers deals equals the board a game
// without them deals at the same moment, and after each game the game's generator gives the same
// next number as one that only dealt that board. Nothing of the computers drew from it.
TEST(Computer, LeavesTheGamesGeneratorAlone) {
  for (const int16_t mode : {kModeWall, kModeBingo}) {
    Session played(mode, 5, 2, 4, 1000);
    for (int game = 0; game < 4; ++game) {
      Game fresh;
      fresh.clockBase = played.g.clockBase;
      Form_Load(fresh);
      fresh.s.optValue = played.g.s.optValue;
      fresh.win.SetNow(played.g.win.now());
      StartGame(fresh);
      ASSERT_EQ(fresh.s.board, played.g.s.board) << "game " << game;
      ASSERT_TRUE(played.Play(40000));
      Random after = played.g.rng;
      EXPECT_EQ(after.Next(), fresh.rng.Next()) << "game " << game;
      // The next game, started on the result screen as a player would.
      Form_KeyDown(played.g, vk::Space);
      while (!played.Running()) played.Tick();
      Form_KeyUp(played.g, vk::Space);
    }
  }
}

}  // namespace
}  // namespace vorlix::testing
