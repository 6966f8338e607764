// The demos: each stage's committed solution, embedded in the program, played through the input
// seam and handed over to the keyboard on the result screen.
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "game.h"
#include "input_seam.h"
#include "replay.h"

namespace vorlix::demos {

// The solution of `stage`, a script from program start, or empty when the stage has none.
std::string_view Script(int stage);
// The stages that have a demo, in ascending order.
std::vector<int> Stages();
// The embedded scripts by stage, as the build found them (demo_table.cpp, generated).
const std::vector<std::pair<int, std::string_view>>& Embedded();

// A demo ends on the result screen rather than at its script's last wait: the player takes over
// the moment the stage is cleared, not after the trailing wait that lets a script check the result.
// Without a result (a solution an engine change broke), the replay's own end hands over.
class HandOver {
 public:
  // `source` plays `replay`, posted by PostReplay.
  HandOver(const input::Replay& replay, input::SourceId source);
  // Call after every advance of the seam. Once every key of the script is played and the game shows
  // its result, the replay leaves, so the keyboard's next key acts. True from then on.
  bool Check(input::InputSeam& seam, const Game& g);

 private:
  int64_t keysEnd_ = 0, end_ = 0;  // from the seam's origin: the last press or release, the last wait
  input::SourceId source_;
  bool done_ = false;
};

}  // namespace vorlix::demos
