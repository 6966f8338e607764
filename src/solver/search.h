// The stage search: key presses, each read on one play tick, that clear a stage, found on the
// single-player model and bounded in the positions it tries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "solo_model.h"

namespace vorlix::solver {

// One key press: the arrow `key` (0 Left, 1 Right, 2 Up, 3 Down) held over play tick `tick`
// (counted from 1 after the game starts), and over no other.
struct Press {
  int32_t tick = 0;
  int8_t key = 0;
  bool operator==(const Press&) const = default;
};

struct Bounds {
  int64_t maxNodes = 100000;  // positions one search may expand
  int32_t beamWidth = 1000;   // positions each layer of the beam keeps; 0: no beam
  int32_t planWidth = 100;    // positions each layer of the plan's chain of aims keeps; 0: no plan
  int32_t maxTick = 2400;    // no position later than this play tick is expanded
  // The passes, each requiring at least this many ticks between a key being read and the ring
  // turn that would push the idle hole out; the first pass that finds a way wins.
  std::vector<int32_t> marginFloors{121, 1};
};

struct Solution {
  bool found = false;
  std::vector<Press> presses;
  int32_t clearTick = 0;  // the play tick on which the goal settles
  int32_t margin = 0;     // fewest ticks between a press and the turn that would push the hole out
  int64_t nodes = 0;      // positions expanded over all searches
  double seconds = 0;
  std::string bounds;     // the bounds searched, for the report when nothing was found
};

// Searches for presses that clear the stage of this map (95 characters, as the stage table).
Solution SolveStage(const std::string& map, const Bounds& bounds = {});

// Plays the presses on the model from the stage's start; the state when the game ended or when
// the presses ran out (with the ticks up to the last move's end). `margin` as in Solution.
SoloState PlayPresses(const std::string& map, const std::vector<Press>& presses, int32_t* margin = nullptr);

}  // namespace vorlix::solver
