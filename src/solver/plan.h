// The plan search: chains of aims (break this wall with a match of that colour, then slide a goal),
// each aim met by a short search of its own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "search.h"
#include "steps.h"

namespace vorlix::solver {

struct AimBounds {
  int64_t maxNodes = 2000;  // positions one aim's search may expand
  int32_t floor = 1;        // least margin of every press, as in Bounds
  size_t most = 2;          // ways that meet the aim kept, each a different position
};

struct PlanBounds {
  int64_t maxNodes = 4000000;  // positions all the aims' searches may expand together
  size_t width = 100;          // positions each layer of the chain keeps
  size_t aimsEach = 8;         // aims tried from each position, the most promising first
  AimBounds aim;
};

// Searches for a chain of aims from `start` to a slid goal; `out` gets the presses.
bool PlanBeam(const SoloState& start, const PlanBounds& bounds, Solution& out);

}  // namespace vorlix::solver
