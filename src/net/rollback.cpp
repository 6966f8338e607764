// The rollback scheduler: one sorted list of both sides' keys, the game played through it tick by
// tick with a copy saved before every third tick or so, and played again from a copy whenever the
// list changes behind the game.
#include "rollback.h"

#include <algorithm>

#include "driver.h"
#include "screens.h"

namespace vorlix::net {
namespace {

// Spare copies kept for reuse, so that saving allocates nothing in steady play.
constexpr size_t kMaxSpare = 4;
// A copy costs about as much as thirty ticks (it writes every pixel of the game), so one is made
// only once the newest is this old: a rollback then plays up to two ticks more again, cheaply.
constexpr int64_t kSaveEvery = 150;

}  // namespace

Rollback::Rollback(Game& g, int32_t delay, Side localSide, int32_t window)
    : g_(g), delay_(delay), side_(localSide), window_(window) {}

void Rollback::SetClock(int64_t clock) { clock_ = std::max(clock_, clock); }

std::optional<Key> Rollback::Stamp(int16_t code, bool down) {
  // Alone, a key acts on the next millisecond at the soonest, never among keys already applied.
  const int64_t at = std::max(peerGone_ ? std::max(clock_, processed() + 1) : clock_ + delay_, lastStamp_);
  lastStamp_ = at;
  const int me = static_cast<int>(side_);
  Insert({at, me, order_[me]++, code, down});
  return Key{static_cast<uint32_t>(at), static_cast<uint16_t>(code), static_cast<uint8_t>(down ? 1 : 0)};
}

std::optional<Key> Rollback::Local(int16_t vk, bool down) {
  if (stopped_) return std::nullopt;
  const auto code = keyboard_.Change(vk, down, side_, peerGone_);
  if (!code) return std::nullopt;
  return Stamp(*code, down);
}

void Rollback::Peer(const Key& k) {
  if (peerGone_) return;
  const int peer = 1 - static_cast<int>(side_);
  Insert({k.time, peer, order_[peer]++, static_cast<int16_t>(k.code), k.down != 0});
  peerHorizon_ = std::max<int64_t>(peerHorizon_, k.time);
}

void Rollback::PeerHorizon(int64_t time) { peerHorizon_ = std::max(peerHorizon_, time); }

void Rollback::Insert(const Event& e) {
  const auto earlier = [](const Event& a, const Event& b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.side != b.side) return a.side < b.side;
    return a.order < b.order;
  };
  const auto at = std::upper_bound(events_.begin(), events_.end(), e, earlier);
  const size_t index = static_cast<size_t>(at - events_.begin());
  events_.insert(at, e);
  // A copy holds every key up to its time: one that lacks this key is no copy of this play.
  while (!saved_.empty() && saved_.back().time >= e.time) {
    if (spare_.size() < kMaxSpare) spare_.push_back(std::move(saved_.back().copy));
    saved_.pop_back();
  }
  if (index < next_ || e.time < processed()) {
    // Played without it: go back before it. (The game only ever runs ahead of the peer, so this
    // is always a key of the peer's, or of a peer gone.)
    redo_ = std::min(redo_, e.time);
    redoForKey_ = true;
    keyRedo_ = std::min(keyRedo_, e.time);
  }
  if (index < next_) ++next_;
}

void Rollback::PeerGone() {
  if (peerGone_) return;
  const int peer = 1 - static_cast<int>(side_);
  const int me = static_cast<int>(side_);
  // The peer's keys still held once every key it sent has acted are let go after its last one.
  std::array<bool, 256> holds = saved_.empty() ? std::array<bool, 256>{} : saved_.front().held[peer];
  int64_t last = processed() + 1;
  for (size_t i = 0; i < events_.size(); ++i)
    if (events_[i].side == peer) {
      holds[events_[i].code] = events_[i].down;
      last = std::max(last, events_[i].time);
    }
  for (int16_t c = 0; c < 256; ++c)
    if (holds[c]) Insert({last, peer, order_[peer]++, c, false});
  // The keyboard's keys change meaning from one player's to both players': what it holds is
  // released as on a focus loss, so no key stays down under its old meaning.
  for (int16_t k = 0; k < 256; ++k) {
    if (!keyboard_.held(k)) continue;
    keyboard_.Forget(k);
    Insert({std::max({clock_, lastStamp_, processed() + 1}), me, order_[me]++, KeyForSide(k, side_), false});
  }
  peerGone_ = true;
}

void Rollback::Settle() {
  if (stopped_ || peerGone_) return;
  const int peer = 1 - static_cast<int>(side_);
  // Nothing of the peer's comes before the keyboard's own next key could act.
  const int64_t horizon = std::max(clock_ + delay_, lastStamp_);
  // What the peer holds once every key of its that came has acted.
  std::array<bool, 256> holds = held_[peer];
  for (size_t i = next_; i < events_.size(); ++i)
    if (events_[i].side == peer) holds[events_[i].code] = events_[i].down;
  for (int16_t c = 0; c < 256; ++c)
    if (holds[c]) Insert({horizon, peer, order_[peer]++, c, false});
  peerHorizon_ = std::max(peerHorizon_, horizon);
  Advance();
}

std::vector<PendingKey> Rollback::Pending() const {
  std::vector<PendingKey> keys;
  for (size_t i = next_; i < events_.size(); ++i) {
    const Event& e = events_[i];
    keys.push_back({static_cast<uint32_t>(e.time), static_cast<Side>(e.side), static_cast<uint16_t>(e.code),
                    static_cast<uint8_t>(e.down ? 1 : 0)});
  }
  return keys;
}

void Rollback::TakeUp(int64_t clock, int64_t at, const std::vector<AppliedKey>& history,
                      const std::array<std::array<bool, 256>, 2>& held, const std::vector<PendingKey>& pending) {
  clock_ = clock;
  lastStamp_ = clock + delay_;
  peerHorizon_ = clock + delay_;
  held_ = held;
  applied_ = history;
  settled_ = history;
  events_.clear();
  next_ = 0;
  for (const PendingKey& k : pending) {
    const int side = static_cast<int>(k.side);
    events_.push_back({k.time, side, order_[side]++, static_cast<int16_t>(k.code), k.down != 0});
  }
  nextSecond_ = (at / 1000 + 1) * 1000;
  nextReport_ = nextSecond_;
  highWater_ = at;
  // The copy every replay falls back on: nothing of either side can come for a time before it.
  saved_.clear();
  Save();
}

void Rollback::Apply(const Event& e) {
  auto& mine = held_[e.side][e.code];
  const bool before = held_[0][e.code] || held_[1][e.code];
  mine = e.down;
  const bool after = held_[0][e.code] || held_[1][e.code];
  if (before == after) return;
  applied_.push_back({e.time, e.code, after});
  if (after) Form_KeyDown(g_, e.code);
  else Form_KeyUp(g_, e.code);
}

void Rollback::Save() {
  // Copies no replay can start from go first, even amid a long run of ticks after a stall.
  Prune();
  std::unique_ptr<GameCopy> copy;
  if (!spare_.empty()) {
    copy = std::move(spare_.back());
    spare_.pop_back();
  } else {
    copy = std::make_unique<GameCopy>(g_);
  }
  copy->Save(g_);
  saved_.push_back({processed(), std::move(copy), held_, applied_.size()});
  if (saved_.size() > mostSaved_) {
    mostSaved_ = saved_.size();
    mostSavedBytes_ = 0;
    for (const Saved& s : saved_) mostSavedBytes_ += s.copy->bytes();
  }
}

void Rollback::RestoreBefore(int64_t time) {
  // Prune keeps a copy older than any key that can still arrive, than the next second to report
  // and than the time the game stands at; the first copy, at -1, precedes everything.
  auto it = std::find_if(saved_.rbegin(), saved_.rend(), [&](const Saved& s) { return s.time < time; });
  if (it == saved_.rend()) it = std::prev(saved_.rend());
  const Saved& from = *it;
  from.copy->Restore(g_);
  held_ = from.held;
  applied_.resize(from.applied);
  next_ = static_cast<size_t>(std::upper_bound(events_.begin(), events_.end(), from.time,
                                               [](int64_t t, const Event& e) { return t < e.time; }) -
                              events_.begin());
  nextSecond_ = (std::max<int64_t>(from.time, 0) / 1000 + 1) * 1000;
  const auto keep = static_cast<size_t>(saved_.rend() - it);
  while (saved_.size() > keep) {
    if (spare_.size() < kMaxSpare) spare_.push_back(std::move(saved_.back().copy));
    saved_.pop_back();
  }
  // The window shows the corrected play even where the replay draws nothing new.
  g_.win.Present();
}

void Rollback::RunTick(int64_t due) {
  const int64_t ran = AdvanceTo(g_, due);
  if (due > highWater_) {
    highWater_ = due;
    figures_.ticks += ran;
    const int64_t late = clock_ - due;
    figures_.longestLate = std::max(figures_.longestLate, late);
    if (late > kLateMs) figures_.lateTicks += ran;
  } else {
    figures_.replayed += ran;
  }
}

void Rollback::Play(int64_t limit) {
  if (saved_.empty()) {
    // The game as it began, before any key: the copy every replay can fall back on.
    Save();
    saved_.back().time = -1;
  }
  for (;;) {
    int64_t target = std::min(limit, nextSecond_);
    if (next_ < events_.size()) target = std::min(target, events_[next_].time);
    target = std::max(target, processed());
    const int64_t tick = NextTickTime(g_);
    if (tick >= 0 && tick <= target) {
      // Ticks at a time run before keys at that time; the copy goes just before the tick.
      AdvanceTo(g_, tick - 1);
      if (processed() - saved_.back().time >= kSaveEvery) Save();
      RunTick(tick);
      continue;
    }
    AdvanceTo(g_, target);
    while (next_ < events_.size() && events_[next_].time <= target) Apply(events_[next_++]);
    if (target == nextSecond_) {
      nextSecond_ += 1000;
      if (target == nextReport_ && target <= Confirmed()) {
        nextReport_ += 1000;
        if (onSecond) onSecond(target);
        if (stopped_) return;
      }
    }
    if (target >= limit && (next_ == events_.size() || events_[next_].time > limit)) break;
  }
}

void Rollback::Advance() {
  if (stopped_) return;
  // A second played ahead of the peer's keys and now certain is played again to report it.
  if (nextReport_ <= Confirmed() && nextReport_ <= processed()) redo_ = std::min(redo_, nextReport_);
  const bool rollback = redo_ <= processed() && redoForKey_;
  const int64_t replayedBefore = figures_.replayed;
  const int64_t back = processed() - keyRedo_;
  keyRedo_ = kNever;
  if (redo_ <= processed()) RestoreBefore(redo_);
  redo_ = kNever;
  redoForKey_ = false;
  // The clock and the peer's horizon only grow, so this reaches at least as far as before.
  int64_t limit = peerGone_ ? clock_ : std::min(clock_, clock_ + delay_ - 1);
  if (!peerGone_) limit = std::min(limit, Confirmed() + window_);
  if (limit >= processed()) Play(limit);
  if (rollback) {
    ++figures_.rollbacks;
    figures_.longestRollback = std::max(figures_.longestRollback, figures_.replayed - replayedBefore);
    figures_.lastRollback = back;
  }
  const int64_t due = NextTickTime(g_);
  // A tick due at the clock's own millisecond waits for this machine's keys, not the peer's.
  if (!peerGone_ && due >= 0 && due <= clock_ && due > Confirmed() + window_ && due != lastWaitedDue_) {
    ++figures_.waited;
    lastWaitedDue_ = due;
  }
  for (size_t i = settled_.size(); i < applied_.size() && applied_[i].time <= Confirmed(); ++i) settled_.push_back(applied_[i]);
  Prune();
}

void Rollback::Prune() {
  // Keep the newest copy from before any time that may still be played again, and all after it.
  const int64_t keepFrom = std::min({Confirmed() == kNever ? kNever : Confirmed() + 1, nextReport_, processed()});
  size_t first = 0;
  for (size_t i = 0; i < saved_.size(); ++i)
    if (saved_[i].time < keepFrom) first = i;
  for (size_t i = 0; i < first; ++i)
    if (spare_.size() < kMaxSpare) spare_.push_back(std::move(saved_[i].copy));
  saved_.erase(saved_.begin(), saved_.begin() + static_cast<std::ptrdiff_t>(first));
  if (saved_.empty()) return;
  // Keys before the oldest copy are in it for good.
  const int64_t base = saved_.front().time;
  size_t baked = 0;
  while (baked < events_.size() && baked < next_ && events_[baked].time <= base) ++baked;
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(baked));
  next_ -= baked;
}

}  // namespace vorlix::net
