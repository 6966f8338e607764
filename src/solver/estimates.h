// Estimates of the work left in a position, in block steps, by which the searches order what they
// try, and the ways over the ring's cells that they are made of.
#pragma once
#include <vector>

#include "steps.h"

namespace vorlix::solver {

// Block steps to break, one after another, the walls on the cheapest way from the hole to a goal;
// breaking a wall costs the steps that bring two equal blocks beside it. -1: no way.
int32_t StageEstimate(const SoloState& s);
// Walls between the hole and a goal, and how far the nearest pair of equal blocks is from the
// first of them on such a way.
int32_t WallEstimate(const SoloState& s);
// The estimate that plans: over the ways to a goal through the fewest walls, the cheapest in the
// pairs of equal blocks its walls need, each pair spent once.
int32_t ChainEstimate(const SoloState& s);

// Walls crossed on the cheapest way to a goal from every cell, with the next cell of that way.
struct TowardGoal {
  CostMap walls;
  std::array<std::array<Cell2, 5>, 17> next{};
};

TowardGoal WaysToGoals(const SoloState& s);

// Whether a block can ever be slid into this cell (a dead end never takes one); walls marked open
// count as broken.
bool TakesBlock(const SoloState& s, int R, int c, const Opened& open);
// Block steps on the shortest way from cell `from` to every cell, through cells a block may take.
CostMap BlockSteps(const SoloState& s, Cell2 from, const Opened& open);
// The cells beside `at` that the hole or a block may stand on: no goal, no wall not yet opened.
std::vector<Cell2> OpenSides(const SoloState& s, Cell2 at, const Opened& open);

}  // namespace vorlix::solver
