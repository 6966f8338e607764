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

namespace vorlix::net {

// The key of the game a key of this machine's keyboard means for the player of `side`: both the
// arrow keys and W A D X steer that player, T and P both give up for it, any other key is itself.
int16_t KeyForSide(int16_t vk, Side side);

// A change of the game's keyState, as applied.
struct AppliedKey {
  int64_t time = 0;
  int16_t code = 0;
  bool down = false;
};

class Lockstep {
 public:
  Lockstep(Game& g, int32_t delay, Side localSide);

  // Where a key change reaches the game; by default Form_KeyDown / Form_KeyUp.
  std::function<void(const AppliedKey&)> apply;
  // Runs the game's ticks up to a time, returning how many ran; by default the timer dispatch.
  std::function<int64_t(int64_t until)> advance;
  // Called once the game has played every tick and key of a whole second (1000, 2000, ... ms).
  std::function<void(int64_t second)> onSecond;

  // The local clock in virtual ms, driven by the caller; it never goes back.
  void SetClock(int64_t clock);
  int64_t clock() const { return clock_; }

  // A key of the local keyboard at the clock. Returns the message for the peer when it changes
  // what this machine's player holds (a repeat or a second key of the same meaning does not).
  std::optional<Key> Local(int16_t vk, bool down);
  // Focus left the window: every key this machine holds is released.
  std::vector<Key> LocalFocusLost();
  // A key of the peer's player and the peer's promise that nothing earlier will follow; the
  // session has checked both against the horizon.
  void Peer(const Key& k);
  void PeerHorizon(int64_t time);
  // The peer has gone: its keys are released now and the game runs on as one machine's
  // two-player game, the keyboard steering both players without delay.
  void PeerGone();
  bool peerGone() const { return peerGone_; }
  // Freezes the game where it stands (the two games went apart).
  void Stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }

  // Plays the game as far as the clock and the peer's horizon allow.
  void Advance();

  int64_t processed() const { return g_.win.now(); }
  // Every local key acting before this time has been stamped (and sent).
  int64_t localHorizon() const { return clock_ + delay_; }
  int64_t peerHorizon() const { return peerHorizon_; }
  int32_t delay() const { return delay_; }
  Side localSide() const { return side_; }
  int64_t ticks() const { return ticks_; }
  // Ticks that fell due on the clock while the peer's keys for them were still missing.
  int64_t waitedTicks() const { return waited_; }
  // Every key change applied so far, for writing the session down.
  const std::vector<AppliedKey>& applied() const { return applied_; }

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
  int16_t Mapped(int16_t vk) const { return peerGone_ ? vk : KeyForSide(vk, side_); }
  std::optional<Key> Stamp(int16_t code, bool down);

  Game& g_;
  int32_t delay_;
  Side side_;
  int64_t clock_ = 0;
  int64_t peerHorizon_ = 0;
  int64_t lastStamp_ = 0;
  int64_t nextSecond_ = 1000;
  int64_t ticks_ = 0;
  int64_t waited_ = 0;
  int64_t lastWaitedDue_ = -1;
  uint64_t order_ = 0;
  bool peerGone_ = false;
  bool stopped_ = false;
  std::array<bool, 256> physical_{};            // local keyboard keys held
  std::array<std::array<bool, 256>, 2> held_{};  // game keys held, by side
  std::vector<Pending> pending_;
  std::vector<AppliedKey> applied_;
};

}  // namespace vorlix::net
