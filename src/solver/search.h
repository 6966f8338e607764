// The stage search: key presses, each read on one play tick, that clear a stage, found on the
// single-player model and bounded in the positions it tries.
#pragma once
#include <cstdint>
#include <ostream>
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

// A pass's least margin: ticks between a key being read and the ring turn that would push the idle
// hole out. A quick pass runs only the first look and the beam, the searches that find a way in
// seconds where they find one at all.
struct MarginFloor {
  int32_t least = 1;
  bool quick = false;
};

// What a search may spend. There is no limit on play ticks: the ring brings every row back into the
// window, so a position late in the game can still lead to the goal, and a search ends by the
// positions it may expand alone.
struct Bounds {
  int64_t maxNodes = 100000;  // positions one search may expand
  int32_t beamWidth = 1000;   // positions each layer of the beam keeps; 0: no beam
  int32_t planWidth = 100;    // positions each layer of the plan's chain of aims keeps; 0: no plan
  // The passes, one a floor, in order; the first that finds a way wins. More than a turn keeps the
  // hole off the bottom row at every press; half a turn, tried quickly, spares a stage whose way
  // needs the bottom row a solution that waits there until the turn is near.
  std::vector<MarginFloor> marginFloors{{121, false}, {61, true}, {1, false}};
  std::ostream* trace = nullptr;  // when set, gets a line for every search run: how it ended, at what cost
};

struct Solution {
  bool found = false;
  std::vector<Press> presses;
  int32_t clearTick = 0;  // the play tick on which the goal settles
  int32_t margin = 0;     // fewest ticks between a press and the turn that would push the hole out
  int64_t nodes = 0;      // positions expanded over all searches
  double seconds = 0;     // processor seconds of search
  // The bounds searched, for the report when nothing was found: a search that ends without a way
  // shows that none lies within these bounds, never that no way exists.
  std::string bounds;
};

// Searches for presses that clear the stage of this map (95 characters, as the stage table).
Solution SolveStage(const std::string& map, const Bounds& bounds = {});

// Plays the presses on the model from the stage's start; the state when the game ended or when
// the presses ran out (with the ticks up to the last move's end). `margin` as in Solution.
SoloState PlayPresses(const std::string& map, const std::vector<Press>& presses, int32_t* margin = nullptr);

}  // namespace vorlix::solver
