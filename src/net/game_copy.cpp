// Saving and restoring a whole game by plain copies into storage of the same shape.
#include "game_copy.h"

namespace vorlix::net {

void GameCopy::Save(const Game& g) {
  win_ = g.win;
  s_ = g.s;
  rng_ = g.rng;
  clockBase_ = g.clockBase;
  tileOrder_ = g.tileOrder;
  keyUnread_ = g.keyUnread;
  keyLetGo_ = g.keyLetGo;
}

void GameCopy::Restore(Game& g) const {
  g.win = win_;
  g.s = s_;
  g.rng = rng_;
  g.clockBase = clockBase_;
  g.tileOrder = tileOrder_;
  g.keyUnread = keyUnread_;
  g.keyLetGo = keyLetGo_;
}

size_t GameCopy::bytes() const {
  const auto pixels = [](const Surface& s) { return s.pixels.size() * sizeof(uint32_t); };
  size_t n = sizeof(*this) + pixels(win_.surface());
  for (const Panel& p : win_.panels()) n += pixels(p.surface);
  for (const Label& l : win_.labels()) n += l.mask.coverage.size() + l.text.size();
  return n;
}

}  // namespace vorlix::net
