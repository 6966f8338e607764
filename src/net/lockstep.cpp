// The lockstep scheduler: keys of both sides merged in (time, side, arrival) order, ticks run in
// virtual time up to what both sides have promised.
#include "lockstep.h"

#include <algorithm>

#include "driver.h"
#include "screens.h"

namespace vorlix::net {

Lockstep::Lockstep(Game& g, int32_t delay, Side localSide) : g_(g), delay_(delay), side_(localSide) {
  apply = [this](const AppliedKey& k) {
    if (k.down) Form_KeyDown(g_, k.code);
    else Form_KeyUp(g_, k.code);
  };
  advance = [this](int64_t until) { return AdvanceTo(g_, until); };
}

void Lockstep::SetClock(int64_t clock) { clock_ = std::max(clock_, clock); }

std::optional<Key> Lockstep::Stamp(int16_t code, bool down) {
  const int64_t at = std::max(peerGone_ ? clock_ : clock_ + delay_, lastStamp_);
  lastStamp_ = at;
  pending_.push_back({at, static_cast<int>(side_), order_++, code, down});
  return Key{static_cast<uint32_t>(at), static_cast<uint16_t>(code), static_cast<uint8_t>(down ? 1 : 0)};
}

std::optional<Key> Lockstep::Local(int16_t vk, bool down) {
  if (stopped_) return std::nullopt;
  const auto code = keyboard_.Change(vk, down, side_, peerGone_);
  if (!code) return std::nullopt;
  return Stamp(*code, down);
}

void Lockstep::Peer(const Key& k) {
  if (peerGone_) return;
  const int peer = 1 - static_cast<int>(side_);
  pending_.push_back({k.time, peer, order_++, static_cast<int16_t>(k.code), k.down != 0});
  peerHorizon_ = std::max<int64_t>(peerHorizon_, k.time);
}

void Lockstep::PeerHorizon(int64_t time) { peerHorizon_ = std::max(peerHorizon_, time); }

void Lockstep::PeerGone() {
  if (peerGone_) return;
  peerGone_ = true;
  const int peer = 1 - static_cast<int>(side_);
  std::erase_if(pending_, [&](const Pending& e) { return e.side == peer; });
  for (int16_t c = 0; c < 256; ++c)
    if (held_[peer][c]) Apply({processed(), peer, order_++, c, false});
  // The keyboard's keys change meaning from one player's to both players': what it holds is
  // released as on a focus loss, so no key stays down under its old meaning.
  for (int16_t k = 0; k < 256; ++k) {
    if (!keyboard_.held(k)) continue;
    keyboard_.Forget(k);
    pending_.push_back({std::max(clock_, lastStamp_), static_cast<int>(side_), order_++, KeyForSide(k, side_), false});
  }
}

void Lockstep::Apply(const Pending& e) {
  auto& mine = held_[e.side][e.code];
  const bool before = held_[0][e.code] || held_[1][e.code];
  mine = e.down;
  const bool after = held_[0][e.code] || held_[1][e.code];
  if (before == after) return;
  const AppliedKey k{e.time, e.code, after};
  applied_.push_back(k);
  apply(k);
}

void Lockstep::Advance() {
  if (stopped_) return;
  // Keys of this machine may still arrive for clock + delay; keys of the peer before its horizon.
  int64_t limit = std::min(clock_, clock_ + delay_ - 1);
  if (peerGone_) limit = clock_;
  else limit = std::min(limit, peerHorizon_ - 1);
  if (limit >= processed()) Play(limit);
  const int64_t due = NextTickTime(g_);
  // A tick due at the clock's own millisecond waits for this machine's keys, not the peer's.
  if (!peerGone_ && due >= 0 && due <= clock_ && due >= peerHorizon_ && due != lastWaitedDue_) {
    ++figures_.waited;
    lastWaitedDue_ = due;
  }
}

void Lockstep::Play(int64_t limit) {
  const auto earlier = [](const Pending& a, const Pending& b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.side != b.side) return a.side < b.side;
    return a.order < b.order;
  };
  std::sort(pending_.begin(), pending_.end(), earlier);
  size_t next = 0;
  for (;;) {
    int64_t target = std::min(limit, nextSecond_);
    if (next < pending_.size()) target = std::min(target, pending_[next].time);
    target = std::max(target, processed());
    // Tick by tick, so that each one's lateness on the clock is seen.
    for (int64_t due = NextTickTime(g_); due >= 0 && due <= target; due = NextTickTime(g_)) {
      const int64_t ran = advance(due);
      figures_.ticks += ran;
      if (ran == 0) break;
      figures_.longestLate = std::max(figures_.longestLate, clock_ - due);
      if (clock_ - due > kLateMs) figures_.lateTicks += ran;
    }
    figures_.ticks += advance(target);
    while (next < pending_.size() && pending_[next].time <= target) Apply(pending_[next++]);
    if (target == nextSecond_) {
      nextSecond_ += 1000;
      if (onSecond) onSecond(target);
    }
    if (target >= limit && (next == pending_.size() || pending_[next].time > limit)) break;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(next));
}

}  // namespace vorlix::net
