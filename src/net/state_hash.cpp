// FNV-1a over every field of the record in a fixed order, the timers, the clock and the frame.
#include "state_hash.h"

#include <string>

namespace vorlix::net {
namespace {

class Fnv {
 public:
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001B3ull;
    }
  }
  template <typename T>
  void Value(T v) {
    const auto u = static_cast<uint64_t>(v);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    Bytes(b, sizeof b);
  }
  template <typename Array>
  void Values(const Array& a) {
    for (const auto& v : a) Value(v);
  }
  void Text(const std::string& s) {
    Value(s.size());
    Bytes(s.data(), s.size());
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace

uint64_t HashGame(const Game& g) {
  Fnv h;
  const GameState& s = g.s;
  for (const auto& row : s.board) h.Values(row);
  h.Values(s.rowMap);
  h.Value(s.ringTop);
  h.Value(s.scrollPos);
  h.Value(s.scrollStep);
  h.Value(s.scrollDelay);
  h.Value(s.scrollCount);
  h.Values(s.posX);
  h.Values(s.posY);
  h.Values(s.slideX);
  h.Values(s.slideY);
  h.Value(s.slideStep);
  h.Values(s.phase);
  h.Values(s.matchDir);
  h.Value(s.curPlayer);
  h.Value(s.firstPlayer);
  h.Values(s.score);
  h.Value(s.gameState);
  h.Value(s.bingoX);
  h.Value(s.bingoDir);
  h.Values(s.optValue);
  h.Values(s.optMin);
  h.Values(s.optMax);
  for (const auto& row : s.optText)
    for (const auto& t : row) h.Text(t);
  h.Value(s.menuCursor);
  h.Value(s.colourCount);
  h.Value(s.blockCount);
  for (const auto& t : s.stageMap) h.Text(t);
  h.Values(s.stageClear);
  h.Value(s.bonusState);
  h.Values(s.keyState);
  h.Values(g.tileOrder);
  h.Values(g.keyUnread);
  h.Values(g.keyLetGo);
  h.Value(g.clockBase);
  h.Value(g.win.now());
  for (int i = 0; i < Window::kTimerCount; ++i) {
    h.Value(g.win.timer(i).interval);
    h.Value(g.win.timer(i).due);
  }
  Surface frame;
  g.win.Compose(frame);
  h.Value(frame.width);
  h.Value(frame.height);
  h.Bytes(frame.pixels.data(), frame.pixels.size() * sizeof(uint32_t));
  return h.value();
}

}  // namespace vorlix::net
