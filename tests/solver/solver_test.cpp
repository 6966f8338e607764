// The solver's model of the single-player rules against the real game: both play the same keys
// from the start of every stage, and after every play tick the model must hold what the game's
// record holds.
#include <gtest/gtest.h>

#include <random>

#include "fixture.h"
#include "plan.h"
#include "search.h"
#include "solo_model.h"
#include "tables.h"

namespace vorlix::testing {
namespace {

using solver::SoloState;

// The fields in which two model states differ, for failure messages.
std::string Differences(const SoloState& a, const SoloState& b) {
  std::string out;
  const auto field = [&](const char* name, bool same) {
    if (!same) out += std::string(out.empty() ? "" : ", ") + name;
  };
  field("board", a.board == b.board);
  field("ringTop", a.ringTop == b.ringTop);
  field("scrollPos", a.scrollPos == b.scrollPos);
  field("scrollCount", a.scrollCount == b.scrollCount);
  field("posX", a.posX == b.posX);
  field("posY", a.posY == b.posY);
  field("dx/dy", a.dx == b.dx && a.dy == b.dy);
  field("slide", a.slideX == b.slideX && a.slideY == b.slideY);
  field("phase", a.phase == b.phase);
  field("matchDir", a.matchDir == b.matchDir);
  field("gameState", a.gameState == b.gameState);
  return out;
}

// Held arrows for the next tick: mostly nothing, else one arrow (Down, which takes the hole up,
// most often so that games last), now and then two at once.
uint8_t RandomKeys(std::mt19937& rng, int style) {
  std::uniform_int_distribution<int> pick(0, 99);
  const int roll = pick(rng);
  if (roll < 55) return 0;
  if (roll < 92) {
    const int weights[4] = {style == 1 ? 4 : 2, style == 2 ? 4 : 2, 2, 3 + style};
    std::discrete_distribution<int> arrow(weights, weights + 4);
    return static_cast<uint8_t>(1 << arrow(rng));
  }
  return static_cast<uint8_t>(pick(rng) % 15 + 1);
}

struct ModelRun : StartedGame {
  // Plays one game of the stage with random keys on both; returns the ticks compared.
  int Play(int stage, uint32_t seed, int style) {
    s().optValue[1] = kModeSolo;
    s().optValue[3] = static_cast<int16_t>(stage);
    StartGame(g);
    SoloState model = solver::LoadSoloStage(s().stageMap[stage]);
    // The move fields keep whatever the last game left in them until the first idle step.
    const SoloState loaded = solver::FromRecord(s(), 0);
    model.dx = loaded.dx;
    model.dy = loaded.dy;
    model.matchDir = loaded.matchDir;
    EXPECT_EQ(loaded, model) << "stage " << stage << " as loaded: " << Differences(loaded, model);
    std::mt19937 rng(seed);
    int tick = 0;
    while (s().gameState == 0 && tick < 3000) {
      const uint8_t keys = RandomKeys(rng, style);
      for (int k = 0; k < 4; ++k) s().keyState[solver::kArrowCodes[k]] = (keys >> k) & 1;
      Timer1_Timer(g);
      solver::SoloTick(model, keys);
      ++tick;
      const SoloState real = solver::FromRecord(s(), tick);
      if (real != model) {
        ADD_FAILURE() << "stage " << stage << ", seed " << seed << ": the model parts from the game on play tick " << tick
                      << " in " << Differences(real, model);
        return tick;
      }
    }
    return tick;
  }
};

TEST_F(ModelRun, FollowsTheGameTickForTickOnEveryStage) {
  int compared = 0, cleared = 0, lost = 0;
  for (int stage = 1; stage <= 20; ++stage)
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      compared += Play(stage, 1000 * stage + seed, static_cast<int>(seed % 3));
      cleared += s().gameState == 5;
      lost += s().gameState == 1;
      if (HasFailure()) return;
    }
  // Enough play to mean something: ring turns, matches, walls broken and holes pushed out.
  EXPECT_GT(compared, 40000);
  EXPECT_GT(lost, 60);
  RecordProperty("ticks", compared);
  RecordProperty("cleared", cleared);
}

// The presses of a solution held over their ticks on the real game, the model following; the
// game's end code.
struct Replay : ModelRun {
  int32_t Run(const std::string& map, const std::vector<solver::Press>& presses, int* matches) {
    s().optValue[1] = kModeSolo;
    s().optValue[3] = 1;
    s().stageMap[1] = map;
    StartGame(g);
    SoloState model = solver::LoadSoloStage(map);
    const SoloState loaded = solver::FromRecord(s(), 0);
    model.dx = loaded.dx;
    model.dy = loaded.dy;
    model.matchDir = loaded.matchDir;
    size_t next = 0;
    for (int tick = 1; s().gameState == 0 && tick < 6000; ++tick) {
      uint8_t keys = 0;
      if (next < presses.size() && presses[next].tick == tick) keys = static_cast<uint8_t>(1 << presses[next++].key);
      for (int k = 0; k < 4; ++k) s().keyState[solver::kArrowCodes[k]] = (keys >> k) & 1;
      Timer1_Timer(g);
      solver::SoloTick(model, keys);
      *matches += model.phase == 3 && model.slideX == 0 && model.slideY == 0;
      if (solver::FromRecord(s(), tick) != model) {
        ADD_FAILURE() << "the model parts from the game on play tick " << tick << " in " << Differences(solver::FromRecord(s(), tick), model);
        break;
      }
    }
    return s().gameState;
  }

  // A solution played on the model, where every press spans exactly one play tick and comes after
  // the move before it has ended, and on the real game: both clear as the search said. The matches.
  int ExpectClears(const std::string& map, const solver::Solution& sol) {
    int32_t margin = 0;
    const SoloState end = solver::PlayPresses(map, sol.presses, &margin);
    EXPECT_EQ(end.gameState, 5);
    EXPECT_EQ(end.tick, sol.clearTick);
    EXPECT_EQ(margin, sol.margin);
    int matches = 0;
    EXPECT_EQ(Run(map, sol.presses, &matches), 5);
    return matches;
  }
};

// Small stages for the search: the hole starts on ring row 12, column 2 (window row 4); ring row
// g is window row g - 8 at the start.
constexpr const char* kGoalAbove = "00000/00000/00000/00000/00000/00000/00000/00000/00000/00000/00800/00000/00000/00000/00000/00000";
// The goal behind a row of walls that only a match of the two 3s beside it can break.
constexpr const char* kBehindWall = "00000/00000/00000/00000/00000/00000/00000/00800/99999/03000/00000/00030/00000/00000/00000/00000";
// The goal sealed in walls with no pair of blocks to break them.
constexpr const char* kSealed = "00000/00000/00000/00000/00000/99999/98999/99999/00000/00000/03000/00000/00000/00500/00000/00000";
// The goal behind one row of walls, and no two blocks alike to break it: the search has ways to
// try, and none of them ends.
constexpr const char* kUnpaired = "00000/00000/00000/00000/00000/00000/00000/00800/99999/03000/00000/00050/00000/00000/00000/00000";

TEST_F(Replay, SolutionsClearTheirStagesOnTheRealGame) {
  struct Case {
    const char* name;
    const char* map;  // or the stage's own
    int stage;
    size_t mostPresses;
    int leastMatches;
    int32_t leastMargin = 121;  // the hole never waits on window row 7 for a press
    int32_t clearsAfter = 0;    // the play tick after which the goal settles
  } cases[] = {
      {"the goal right above the hole", kGoalAbove, 0, 1, 0},
      {"a wall broken by a match", kBehindWall, 0, 30, 1},
      {"stage 1", nullptr, 1, 90, 2},
      // The best-first orders find no way here within their bounds, the beam does: the cells under
      // the top walls take no block until a first match has opened one of their sides.
      {"stage 5, its last walls reached only from dead ends", nullptr, 5, 240, 2},
      // No way keeps the hole off the bottom row; the quick pass at half a turn finds one that
      // leaves it there with half a turn to spare, where the last pass would wait to 8 ticks.
      {"stage 6, its way over the bottom row", nullptr, 6, 120, 2, 61},
      // The goal (ring row 2, window row -6 at the start) comes into the window with the 7th ring
      // turn and leaves it with the 14th, on play tick 123 + 13 * 120 = 1683; the way needs blocks
      // that only the second pass of the ring brings within reach, so the goal settles after the
      // row has come round again with the 23rd turn (tick 2763), past any horizon of 2400 ticks.
      {"stage 16, its goal reached on the ring's second pass", nullptr, 16, 260, 2, 121, 2763},
  };
  GameState tables;
  InitTables(tables);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string map = c.map ? c.map : tables.stageMap[c.stage];
    const solver::Solution sol = solver::SolveStage(map);
    ASSERT_TRUE(sol.found) << sol.bounds;
    EXPECT_LE(sol.presses.size(), c.mostPresses);
    EXPECT_GE(sol.margin, c.leastMargin);
    EXPECT_GT(sol.clearTick, c.clearsAfter);
    EXPECT_GE(ExpectClears(map, sol), c.leastMatches);
  }
}

TEST_F(Replay, TheChainOfAimsClearsAStageWhoseWallsFallOneAfterAnother) {
  // Stage 15: four rows of walls between the hole and the goals, and pairs that leave the window
  // early or sit walled in; each wall wants a pair chosen for it, and a pair spent on another
  // wall is missed later. The other passes find no way here within their bounds.
  GameState tables;
  InitTables(tables);
  const std::string map = tables.stageMap[15];
  solver::PlanBounds bounds;
  bounds.aimsEach = 20;
  solver::Solution sol;
  ASSERT_TRUE(solver::PlanBeam(solver::LoadSoloStage(map), bounds, sol));
  EXPECT_LE(sol.nodes, bounds.maxNodes);
  EXPECT_GT(sol.margin, 0);
  EXPECT_GE(ExpectClears(map, sol), 3);
}

TEST(Search, TheGoalRightAboveTheHoleTakesOneDownPress) {
  // Down slides the goal above the hole into it on play tick 1; it settles on tick 5.
  const solver::Solution sol = solver::SolveStage(kGoalAbove);
  ASSERT_TRUE(sol.found);
  ASSERT_EQ(sol.presses.size(), 1u);
  EXPECT_EQ(sol.presses[0], (solver::Press{1, 3}));
  EXPECT_EQ(sol.clearTick, 5);
}

TEST(Search, AGoalNoMatchCanOpenEndsWithTheBoundsSearched) {
  // Every pass (a short best-first look, the beam, the chain of aims and two best-first orders, at
  // each margin floor but the quick one) stops at its bound.
  struct Case {
    const char* name;
    const char* map;
  } cases[] = {{"sealed in walls", kSealed}, {"behind walls, no two blocks alike", kUnpaired}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    solver::Bounds bounds;
    bounds.maxNodes = 2000;
    bounds.beamWidth = 50;
    const solver::Solution sol = solver::SolveStage(c.map, bounds);
    EXPECT_FALSE(sol.found);
    EXPECT_TRUE(sol.presses.empty());
    EXPECT_LE(sol.nodes, (500 + 3 * 2000 + 2 * 40 * 2000) * static_cast<int64_t>(bounds.marginFloors.size()));
    EXPECT_NE(sol.bounds.find("margin >= 121: 500 positions, a beam of 50 over 2000, a chain of aims 100 wide with 8 and then 20 "
                              "aims a position, 100 positions an aim and 80000 in all, 2 x 2000 positions"),
              std::string::npos)
        << sol.bounds;
    // Half a turn is tried only by the first look and the beam.
    EXPECT_NE(sol.bounds.find("; margin >= 61: 500 positions, a beam of 50 over 2000; margin >= 1: "), std::string::npos) << sol.bounds;
  }
}

}  // namespace
}  // namespace vorlix::testing
