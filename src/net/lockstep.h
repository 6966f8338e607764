// Lockstep: both machines apply the same keys at the same virtual times. A key pressed at local
// clock t acts at t + delay on both; the game runs a tick only once the peer's keys up to the
// tick's time are known, and otherwise waits.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "game.h"
#include "message.h"
#include "scheduler.h"

namespace vorlix::net {

class Lockstep : public Scheduler {
 public:
  Lockstep(Game& g, int32_t delay, Side localSide);

  // Where a key change reaches the game; by default Form_KeyDown / Form_KeyUp.
  std::function<void(const AppliedKey&)> apply;
  // Runs the game's ticks up to a time, returning how many ran; by default the timer dispatch.
  std::function<int64_t(int64_t until)> advance;
  // The local clock in virtual ms, driven by the caller; it never goes back.
  void SetClock(int64_t clock) override;
  int64_t clock() const override { return clock_; }

  // A key of the local keyboard at the clock. Returns the message for the peer when it changes
  // what this machine's player holds (a repeat or a second key of the same meaning does not).
  std::optional<Key> Local(int16_t vk, bool down) override;
  // Focus left the window: every key this machine holds is released.
  // A key of the peer's player and the peer's promise that nothing earlier will follow; the
  // session has checked both against the horizon.
  void Peer(const Key& k) override;
  void PeerHorizon(int64_t time) override;
  // The peer has gone: its keys are released now and the game runs on as one machine's
  // two-player game, the keyboard steering both players without delay.
  void PeerGone() override;
  bool peerGone() const override { return peerGone_; }
  // Freezes the game where it stands (the two games went apart).
  void Stop() override { stopped_ = true; }
  bool stopped() const override { return stopped_; }

  // Plays the game as far as the clock and the peer's horizon allow.
  void Advance() override;

  int64_t processed() const override { return g_.win.now(); }
  // Every local key acting before this time has been stamped (and sent).
  int64_t localHorizon() const override { return clock_ + delay_; }
  int64_t peerHorizon() const override { return peerHorizon_; }
  int32_t delay() const override { return delay_; }
  Side localSide() const override { return side_; }
  // waited: ticks that fell due on the clock while the peer's keys for them were still missing.
  const PlayFigures& figures() const override { return figures_; }
  // Every key change applied so far, for writing the session down.
  const std::vector<AppliedKey>& applied() const override { return applied_; }

 private:
  struct Pending {
    int64_t time;
    int side;
    uint64_t order;
    int16_t code;
    bool down;
  };
  void Apply(const Pending& e);
  // Runs ticks and keys in time order up to `limit`, reporting whole seconds on the way.
  void Play(int64_t limit);
  std::optional<Key> Stamp(int16_t code, bool down);

  Game& g_;
  int32_t delay_;
  Side side_;
  int64_t clock_ = 0;
  int64_t peerHorizon_ = 0;
  int64_t lastStamp_ = 0;
  int64_t nextSecond_ = 1000;
  PlayFigures figures_;
  int64_t lastWaitedDue_ = -1;
  uint64_t order_ = 0;
  bool peerGone_ = false;
  bool stopped_ = false;
  std::array<std::array<bool, 256>, 2> held_{};  // game keys held, by side
  std::vector<Pending> pending_;
  std::vector<AppliedKey> applied_;
};

}  // namespace vorlix::net
