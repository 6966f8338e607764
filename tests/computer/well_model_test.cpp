// The computer's model of a move against the real play tick, over positions of real games.
#include <gtest/gtest.h>

#include "session.h"
#include "well_model.h"

namespace vorlix::testing {
namespace {

using computer::Key;

struct Tally {
  int compared = 0, refused = 0, matched = 0, freed = 0, bingo = 0, turned = 0;
};

// Plays key k of player p from the position of `from` on a copy of its state, the opponent idle,
// and compares the end of the move with the model's.
void Compare(const GameState& from, Game& scratch, int p, Key k, Tally& t) {
  scratch.s = from;
  GameState& s = scratch.s;
  s.keyState.fill(0);
  const computer::View view = computer::ViewOf(scratch);
  computer::Well model;
  model.cells = view.wells[p].cells;
  model.holeX = view.wells[p].holeX;
  model.holeY = view.wells[p].holeY;
  int16_t ringRow[computer::kRows];
  for (int r = 0; r < computer::kRows; ++r) ringRow[r] = s.rowMap[8 * p + s.ringTop + r];

  Form_KeyDown(scratch, computer::KeyCode(p, k));
  // Ticks run until the player is idle again; the ring turns on the way are counted by tick.
  int turnsByTick[8] = {};
  int tick = 0, turns = 0;
  do {
    const int16_t top = s.ringTop;
    RunTimer(scratch, Timer1);
    Form_KeyUp(scratch, computer::KeyCode(p, k));
    if (s.ringTop != top) ++turns;
    turnsByTick[++tick] = turns;
  } while (s.phase[p] != 0 && tick < 7);
  const bool made = tick > 1;
  const bool realBingo = s.gameState == 4 + p || s.gameState == 9;

  const computer::MoveTurns during{static_cast<int8_t>(turnsByTick[4]),
                                   static_cast<int8_t>(turnsByTick[5] - turnsByTick[4])};
  const computer::MoveResult m = computer::ApplyMove(model, p, s.optValue[1], k, during);
  ASSERT_EQ(m.made, made) << "key " << k << " from (" << int(view.wells[p].holeX) << ", " << int(view.wells[p].holeY) << ")";
  ASSERT_EQ(m.bingo, realBingo);
  if (!made) {
    ++t.refused;
    return;
  }
  ++t.compared;
  t.matched += m.locked > 0;
  t.freed += m.freed > 0;
  t.bingo += m.bingo;
  t.turned += turns > 0;
  if (realBingo) return;  // the game ends on the settling tick, before the breaking step
  for (int r = 0; r < computer::kRows; ++r)
    for (int c = 0; c < computer::kColumns; ++c)
      ASSERT_EQ(model.cells[r][c], s.board[ringRow[r]][c]) << "cell (" << c << ", " << r << ") after key " << k;
  EXPECT_EQ(s.posX[p], model.holeX);
  EXPECT_EQ(s.rowMap[8 * p + s.ringTop + s.posY[p]], ringRow[model.holeY]);
}

// Positions from games of computers and random keys at the fastest and the default speed; in each,
// every key of each idle player whose opponent is idle too.
TEST(WellModel, AgreesWithThePlayTickOverManyPositions) {
  Tally t;
  Game scratch;
  Form_Load(scratch);
  const struct {
    int16_t mode;
    int left, right;
    int16_t speed;
    uint64_t seeds;
  } kGames[] = {{kModeWall, 3, 0, 1, 3}, {kModeBingo, 4, 2, 2, 3}, {kModeBingo, 5, 5, 1, 8}, {kModeWall, 0, 5, 2, 3}};
  for (const auto& game : kGames) {
    for (uint64_t seed = 1; seed <= game.seeds; ++seed) {
      Session session(game.mode, game.left, game.right, seed, static_cast<int64_t>(seed), game.speed);
      for (int i = 0; i < 2000 && session.Running(); ++i) {
        const GameState& s = session.g.s;
        if (s.gameState == 0 && s.phase[0] == 0 && s.phase[1] == 0)
          for (int p = 0; p <= 1; ++p)
            for (const Key k : {computer::kKeyLeft, computer::kKeyRight, computer::kKeyUp, computer::kKeyDown}) {
              Compare(s, scratch, p, k, t);
              if (::testing::Test::HasFatalFailure()) return;
            }
        session.Tick();
      }
    }
  }
  // The positions must have reached every rule the model copies.
  EXPECT_GT(t.compared, 5000);
  EXPECT_GT(t.refused, 500);
  EXPECT_GT(t.matched, 300);
  EXPECT_GT(t.freed, 30);
  EXPECT_GT(t.bingo, 5);
  EXPECT_GT(t.turned, 200);
  std::printf("compared %d moves (%d with a match, %d freeing, %d bingo, %d across a ring turn), %d refused\n",
              t.compared, t.matched, t.freed, t.bingo, t.turned, t.refused);
}

}  // namespace
}  // namespace vorlix::testing
