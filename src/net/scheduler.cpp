// The keyboard's meaning for one player, shared by both schedulers.
#include "scheduler.h"

#include "key_codes.h"

namespace vorlix::net {

// Both keys of a pair map to the side's own one: Up for the left side gives W, and W for the right
// side gives Up.
int16_t KeyForSide(int16_t vk, Side side) {
  const bool left = side == Side::Left;
  switch (vk) {
    case vk::Up: case vk::W: return static_cast<int16_t>(left ? vk::W : vk::Up);
    case vk::Down: case vk::X: return static_cast<int16_t>(left ? vk::X : vk::Down);
    case vk::Left: case vk::A: return static_cast<int16_t>(left ? vk::A : vk::Left);
    case vk::Right: case vk::D: return static_cast<int16_t>(left ? vk::D : vk::Right);
    case vk::T: case vk::P: return static_cast<int16_t>(left ? vk::T : vk::P);
    default: return vk;
  }
}

std::optional<int16_t> Scheduler::Keyboard::Change(int16_t vk, bool down, Side side, bool alone) {
  // Codes outside 0..255 would index past held_, so they change nothing.
  if (vk < 0 || vk > 255) return std::nullopt;
  const auto mapped = [&](int16_t k) { return alone ? k : KeyForSide(k, side); };
  const int16_t code = mapped(vk);
  const auto heldNow = [&] {
    for (int16_t k = 0; k < 256; ++k)
      if (held_[k] && mapped(k) == code) return true;
    return false;
  };
  // Holding W, then pressing Up on the left side: both mean W, so it was held before and still is,
  // and no change is returned.
  const bool before = heldNow();
  held_[vk] = down;
  if (heldNow() == before) return std::nullopt;
  return code;
}

// Each held key is released through the scheduler's Local, so only releases that change a meaning
// yield a key.
std::vector<Key> Scheduler::LocalFocusLost() {
  std::vector<Key> keys;
  for (int16_t k = 0; k < 256; ++k)
    if (keyboard_.held(k))
      if (auto m = Local(k, false)) keys.push_back(*m);
  return keys;
}

}  // namespace vorlix::net
