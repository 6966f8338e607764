// Presses kept while the game cannot take them, and handed over on the first tick it can.
#include "tap_keeper.h"

#include "key_codes.h"

namespace vorlix::input {

int MovePlayerOf(int16_t key) {
  if (key == vk::A || key == vk::D || key == vk::W || key == vk::X) return 0;
  if (key == vk::Left || key == vk::Right || key == vk::Up || key == vk::Down) return 1;
  return -1;
}

bool TapKeeper::CanTake(int16_t key, int player) const {
  if (g_.keyUnread[static_cast<size_t>(key)]) return false;
  const bool playing = g_.win.timer(Timer1).interval != 0;
  return !playing || g_.s.phase[player] == 0;
}

void TapKeeper::Post(Event e) {
  if (e.kind == EventKind::FocusLost) waiting_ = {};
  const int player = e.kind == EventKind::Press || e.kind == EventKind::Release ? MovePlayerOf(e.key) : -1;
  if (player < 0) {
    seam_.Post(std::move(e));
    return;
  }
  auto& w = waiting_[static_cast<size_t>(player)];
  if (w && w->source == e.source && w->key == e.key) {
    // The waiting key's own release, or its repeats: kept with it.
    if (e.kind == EventKind::Release && w->releasedAt < 0) w->releasedAt = e.at;
    return;
  }
  // A repeat of a key the seam holds, a key the source does not play, or a press the game takes now.
  const bool keep = e.kind == EventKind::Press && !w && seam_.Owns(e.key, e.source) && !seam_.HeldBy(e.key, e.source) &&
                    !CanTake(e.key, player);
  if (!keep) {
    seam_.Post(std::move(e));
    return;
  }
  w = Waiting{e.source, e.key, -1};
}

void TapKeeper::AfterTick() {
  const int64_t now = seam_.now();
  for (int player = 0; player < 2; ++player) {
    auto& w = waiting_[static_cast<size_t>(player)];
    if (!w) continue;
    if (w->releasedAt >= 0 && now - w->releasedAt >= kDropMs) {
      w.reset();
      continue;
    }
    if (!CanTake(w->key, player)) continue;
    // A source that gave its keys away meanwhile (a replay taking over) has nothing to press.
    if (seam_.Owns(w->key, w->source)) {
      seam_.Post(KeyEvent(now, w->source, EventKind::Press, w->key));
      if (w->releasedAt >= 0) seam_.Post(KeyEvent(now, w->source, EventKind::Release, w->key));
    }
    w.reset();
  }
}

}  // namespace vorlix::input
