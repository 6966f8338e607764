// The game's random generator: single-precision numbers uniform in [0, 1), seeded from a clock
// reading, with room for draws queued from outside (the script runner's `random`).
#pragma once
#include <cstdint>
#include <deque>

namespace vorlix {

class Random {
 public:
  void Seed(int64_t clockReading);
  // The next number: a queued one first, else one of the generator's own. Never 1.0.
  float Next();
  void Queue(float value) { queued_.push_back(value); }

 private:
  uint32_t state_ = 1;
  std::deque<float> queued_;
};

}  // namespace vorlix
