// A 24-bit linear congruential generator: 24 bits fit a float's mantissa exactly, so every
// number is k / 2^24 and never rounds up to 1.0.
#include "random.h"

namespace vorlix {

void Random::Seed(int64_t clockReading) {
  // Mix the reading so that nearby clock values give unrelated sequences.
  uint64_t z = static_cast<uint64_t>(clockReading) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  state_ = static_cast<uint32_t>(z) & 0xFFFFFFu;
}

float Random::Next() {
  if (!queued_.empty()) {
    const float v = queued_.front();
    queued_.pop_front();
    return v;
  }
  state_ = (state_ * 1140671485u + 12820163u) & 0xFFFFFFu;
  return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace vorlix
