// Rollback: this machine's keys act at their own time, the peer's are taken as still held as last
// heard, and when one of the peer's keys arrives for a time already played the game goes back to
// a copy saved before that time and plays forward again, all within one Advance, so the game
// always shows the corrected play.
//
//   Rollback r(g, 0, Side::Left, 400);   // no input delay; run up to 400 ms ahead of the peer
//   r.onSecond = [&](int64_t s) { ... }; // g stands at s, every key of both sides up to s known
//   r.SetClock(now); r.Peer(k); r.PeerHorizon(h); r.Advance();
//
// Rules (besides Scheduler's): the game never runs more than `window` ms past the peer's horizon
// (it waits, counted, instead), so copies of the game are kept for at most that span; a window of
// 0 plays exactly as lockstep does.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "game.h"
#include "game_copy.h"
#include "scheduler.h"

namespace vorlix::net {

class Rollback : public Scheduler {
 public:
  Rollback(Game& g, int32_t delay, Side localSide, int32_t window);

  void SetClock(int64_t clock) override;
  int64_t clock() const override { return clock_; }
  std::optional<Key> Local(int16_t vk, bool down) override;
  void Peer(const Key& k) override;
  void PeerHorizon(int64_t time) override;
  void PeerGone() override;
  bool peerGone() const override { return peerGone_; }
  void Stop() override { stopped_ = true; }
  bool stopped() const override { return stopped_; }
  void Advance() override;

  // The peer's line dropped: whatever it did since its last key that came is lost, so the game
  // takes the peer as having done nothing more and lets go of what it held, plays to the clock,
  // and stands there, every key up to processed() settled. The game waits for the peer, or another
  // game in its place, to take it up from here (TakeUp on the other end, then play on).
  void Settle();
  // What the other end needs to take the game up: the keys each side holds at processed(), and
  // the keys stamped for later, in the order they will act.
  std::array<std::array<bool, 256>, 2> held() const { return held_; }
  std::vector<PendingKey> Pending() const;
  // Takes up a game settled elsewhere: g stands at `at` with every key change of `history` applied
  // (as the other end's applied() says), the sides hold `held`, `pending` are still to act, this
  // machine's clock is `clock`, and neither side stamps anything before clock + delay.
  void TakeUp(int64_t clock, int64_t at, const std::vector<AppliedKey>& history,
              const std::array<std::array<bool, 256>, 2>& held, const std::vector<PendingKey>& pending);

  int64_t processed() const override { return g_.win.now(); }
  int64_t localHorizon() const override { return clock_ + delay_; }
  int64_t peerHorizon() const override { return peerHorizon_; }
  int32_t delay() const override { return delay_; }
  Side localSide() const override { return side_; }
  int32_t window() const { return window_; }
  const PlayFigures& figures() const override { return figures_; }
  const std::vector<AppliedKey>& applied() const override { return settled_; }
  const std::vector<AppliedKey>& played() const override { return applied_; }
  int64_t settledTo() const override { return std::min(Confirmed(), processed()); }
  // The copies of the game kept now, and the most ever kept at once with the bytes they held.
  size_t savedCount() const { return saved_.size(); }
  size_t mostSaved() const { return mostSaved_; }
  size_t mostSavedBytes() const { return mostSavedBytes_; }

 private:
  struct Event {
    int64_t time;
    int side;
    uint64_t order;  // each side's own order of stamping
    int16_t code;
    bool down;
  };
  using Held = std::array<std::array<bool, 256>, 2>;
  struct Saved {
    int64_t time;  // every tick and key up to this time is in the copy, nothing later
    std::unique_ptr<GameCopy> copy;
    Held held;
    size_t applied;
  };
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

  // Every key of the peer up to this time is known.
  int64_t Confirmed() const { return peerGone_ ? kNever : peerHorizon_ - 1; }
  std::optional<Key> Stamp(int16_t code, bool down);
  void Insert(const Event& e);
  void Apply(const Event& e);
  void Play(int64_t limit);
  void RunTick(int64_t due);
  void Save();
  void RestoreBefore(int64_t time);
  void Prune();

  Game& g_;
  int32_t delay_;
  Side side_;
  int32_t window_;
  int64_t clock_ = 0;
  int64_t peerHorizon_ = 0;
  int64_t lastStamp_ = 0;
  uint64_t order_[2] = {0, 0};
  bool peerGone_ = false;
  bool stopped_ = false;
  Held held_{};                       // game keys held, by side
  std::vector<Event> events_;         // sorted; everything after the oldest copy
  size_t next_ = 0;                   // the first event not yet applied
  std::vector<Saved> saved_;          // oldest first
  std::vector<std::unique_ptr<GameCopy>> spare_;
  int64_t redo_ = kNever;             // the earliest time that must be played again
  bool redoForKey_ = false;
  int64_t keyRedo_ = kNever;          // the earliest key among them played without it
  int64_t nextSecond_ = 1000;         // the next whole second the game will pass
  int64_t nextReport_ = 1000;         // the next whole second to report
  int64_t highWater_ = 0;             // the latest tick ever run
  int64_t lastWaitedDue_ = -1;
  size_t mostSaved_ = 0;
  size_t mostSavedBytes_ = 0;
  PlayFigures figures_;
  std::vector<AppliedKey> applied_;
  std::vector<AppliedKey> settled_;  // the head of applied_ that no key can change any more
};

}  // namespace vorlix::net
