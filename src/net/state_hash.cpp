// FNV-1a over every field of the game in a fixed order, part by part, and over the built-in files.
#include "state_hash.h"

#include <string>

#include "tables.h"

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

enum Part { kBoard, kScroll, kHoles, kPlayers, kOptions, kStages, kKeys, kTimers, kStart, kScreen };

constexpr std::array<const char*, kHashParts> kNames = {"board", "scroll", "holes", "players", "options",
                                                        "stages", "keys", "timers", "start", "screen"};

}  // namespace

uint64_t GameHash::total() const {
  Fnv h;
  h.Values(parts);
  return h.value();
}

const std::array<const char*, kHashParts>& HashPartNames() { return kNames; }

std::string DifferingParts(const std::array<uint64_t, kHashParts>& a, const std::array<uint64_t, kHashParts>& b) {
  std::string names;
  for (size_t i = 0; i < kHashParts; ++i)
    if (a[i] != b[i]) names += (names.empty() ? "" : ", ") + std::string(kNames[i]);
  return names;
}

GameHash HashGame(const Game& g) {
  std::array<Fnv, kHashParts> h;
  const GameState& s = g.s;
  for (const auto& row : s.board) h[kBoard].Values(row);
  h[kScroll].Values(s.rowMap);
  h[kScroll].Value(s.ringTop);
  h[kScroll].Value(s.scrollPos);
  h[kScroll].Value(s.scrollStep);
  h[kScroll].Value(s.scrollDelay);
  h[kScroll].Value(s.scrollCount);
  h[kHoles].Values(s.posX);
  h[kHoles].Values(s.posY);
  h[kHoles].Values(s.slideX);
  h[kHoles].Values(s.slideY);
  h[kHoles].Value(s.slideStep);
  h[kHoles].Values(s.phase);
  h[kHoles].Values(s.matchDir);
  h[kPlayers].Value(s.curPlayer);
  h[kPlayers].Value(s.firstPlayer);
  h[kPlayers].Values(s.score);
  h[kPlayers].Value(s.gameState);
  h[kPlayers].Value(s.bingoX);
  h[kPlayers].Value(s.bingoDir);
  h[kOptions].Values(s.optValue);
  h[kOptions].Values(s.optMin);
  h[kOptions].Values(s.optMax);
  for (const auto& row : s.optText)
    for (const auto& t : row) h[kOptions].Text(t);
  h[kOptions].Value(s.menuCursor);
  h[kOptions].Value(s.colourCount);
  h[kOptions].Value(s.blockCount);
  for (const auto& t : s.stageMap) h[kStages].Text(t);
  h[kStages].Values(s.stageClear);
  h[kStages].Value(s.bonusState);
  h[kKeys].Values(s.keyState);
  h[kKeys].Values(g.keyUnread);
  h[kKeys].Values(g.keyLetGo);
  h[kTimers].Value(g.win.now());
  for (int i = 0; i < Window::kTimerCount; ++i) {
    h[kTimers].Value(g.win.timer(i).interval);
    h[kTimers].Value(g.win.timer(i).due);
  }
  h[kStart].Values(g.tileOrder);
  h[kStart].Value(g.clockBase);
  // What the screen is made of, without the pixels: which panel shows, and each label's words.
  for (const Panel& p : g.win.panels()) h[kScreen].Value(p.visible);
  for (const Label& l : g.win.labels()) {
    h[kScreen].Value(l.visible);
    h[kScreen].Value(l.colour);
    h[kScreen].Text(l.text);
  }
  GameHash out;
  for (size_t i = 0; i < kHashParts; ++i) out.parts[i] = h[i].value();
  return out;
}

uint64_t HashBuiltIns() {
  Fnv h;
  for (const Asset a : {Asset::Typ0, Asset::Typ1, Asset::Typ2, Asset::Typ3, Asset::Titl, Asset::Icon, Asset::Glyphs}) {
    const auto bytes = AssetBytes(a);
    h.Value(bytes.size());
    h.Bytes(bytes.data(), bytes.size());
  }
  GameState tables;
  InitTables(tables);
  h.Values(tables.optValue);
  h.Values(tables.optMin);
  h.Values(tables.optMax);
  for (const auto& row : tables.optText)
    for (const auto& t : row) h.Text(t);
  for (const auto& t : tables.stageMap) h.Text(t);
  return h.value();
}

}  // namespace vorlix::net
