// The computers as sources of keys: ownership while they play, their keys posted after each tick.
#include "seat.h"

#include <bit>

#include "driver.h"

namespace vorlix::computer {

Side NextSide(Side s) { return static_cast<Side>((static_cast<int>(s) + 1) % 4); }

int NextLevel(int level) { return level >= kHighestLevel ? kLowestLevel : level + 1; }

const char* SideName(Side s) {
  switch (s) {
    case Side::Left: return "left";
    case Side::Right: return "right";
    case Side::Both: return "both";
    default: return "none";
  }
}

bool Plays(Side s, int well) { return s == Side::Both || (well == 0 ? s == Side::Left : s == Side::Right); }

std::string Caption(Side s, int level) {
  std::string caption = "vorlix Ver.0.99";
  if (s != Side::None) caption += std::string(" - computer: ") + SideName(s) + ", level " + std::to_string(level);
  return caption;
}

Seat::Seat(input::InputSeam& seam, const Game& g, Side side, int level, uint64_t seed)
    : seam_(seam), g_(g), side_(side), level_(level), seed_(seed) {
  sources_[0] = seam_.AddSource("computer left");
  sources_[1] = seam_.AddSource("computer right");
}

void Seat::Choose(Side side, int level) {
  side_ = side;
  if (level != level_) {
    level_ = level;
    for (int w = 0; w <= 1; ++w) Stand(w);
  }
  for (int w = 0; w <= 1; ++w)
    if (!Plays(side_, w)) Stand(w);
}

// The computer of well w stops: its keys go back to the sources that owned them before (the keyboard,
// pads, a replay), none of them held.
void Seat::Stand(int well) {
  if (!players_[well]) return;
  const std::vector<int16_t> keys = players_[well]->Keys();
  for (size_t i = 0; i < keys.size(); ++i) {
    const uint64_t owners = formerOwners_[well][i];
    seam_.SetOwner(keys[i], owners == 0 ? input::kKeyboard : std::countr_zero(owners));
    for (input::SourceId s = 0; s < input::kMaxSources; ++s)
      if (owners & (1ull << s)) seam_.ShareKey(keys[i], s);
  }
  players_[well].reset();
}

bool Seat::MenuKey(int16_t key, bool down, bool repeat) {
  if (key != kChooseSide && key != kChooseLevel) return false;
  if (g_.win.timer(Timer3).interval <= 0) return false;
  if (down && !repeat) {
    if (key == kChooseSide) Choose(NextSide(side_), level_);
    else Choose(side_, NextLevel(level_));
  }
  return true;
}

void Seat::AfterTick() {
  const View view = ViewOf(g_);
  for (int w = 0; w <= 1; ++w) {
    if (!view.playing || !Plays(side_, w)) {
      Stand(w);
      continue;
    }
    if (!players_[w]) {
      // Each game gets a computer of its own, seeded from the session and the game's start time,
      // so that a session replays the same.
      players_[w].emplace(w, level_, seed_ ^ (static_cast<uint64_t>(g_.win.now()) * 0x9E3779B97F4A7C15ull));
      const std::vector<int16_t> keys = players_[w]->Keys();
      for (size_t i = 0; i < keys.size(); ++i) {
        formerOwners_[w][i] = 0;
        for (input::SourceId s = 0; s < input::kMaxSources; ++s)
          if (seam_.Owns(keys[i], s)) formerOwners_[w][i] |= 1ull << s;
        seam_.SetOwner(keys[i], sources_[w]);
      }
    }
    for (const KeyEvent& e : players_[w]->OnTick(view))
      seam_.Post(input::KeyEvent(seam_.now(), sources_[w], e.down ? input::EventKind::Press : input::EventKind::Release,
                                 e.key));
  }
}

void Seat::AdvanceTo(int64_t until) {
  for (int64_t tick = NextTickTime(g_); tick >= 0 && tick <= until; tick = NextTickTime(g_)) {
    seam_.AdvanceTo(tick);
    AfterTick();
  }
  seam_.AdvanceTo(until);
}

}  // namespace vorlix::computer
