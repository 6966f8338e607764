// What a networked game's scheduler does, whichever way it keeps the two games together: it takes
// this machine's keys and the peer's, runs the game's ticks on the local clock, and reports every
// whole second once both games agree on everything up to it.
//
//   std::unique_ptr<Scheduler> s = std::make_unique<Rollback>(g, 0, Side::Left, 400);
//   s->onSecond = [&](int64_t second) { Hash(g); };      // g stands exactly at `second`
//   s->SetClock(now);
//   if (auto k = s->Local(vk::Up, true)) Send(*k);       // this machine's key, stamped
//   s->Peer(theirKey); s->PeerHorizon(theirHorizon);       // checked by the session first
//   s->Advance();                                          // g shows the game at the clock
//
// Rules: the clock never goes back; the peer's keys come in the order it stamped them, never
// before its horizon; keys of both sides at one time apply left player first, each side's in its
// own order, so both machines apply the same changes in the same order.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

// How play went, in figures a player would recognise.
struct PlayFigures {
  int64_t ticks = 0;          // ticks run (each once, however often replayed)
  int64_t lateTicks = 0;      // ticks that ran more than kLateMs after they fell due on the clock
  int64_t longestLate = 0;    // ms: the latest any tick ran after it fell due (the longest stall)
  int64_t waited = 0;         // ticks that fell due while the peer's keys were still needed
  int64_t rollbacks = 0;      // times a peer key came for a time already played
  int64_t longestRollback = 0;  // ticks played again by the longest of them
  int64_t lastRollback = 0;     // ms: how far back from where the game stood the last one went
  int64_t replayed = 0;       // ticks played again in all
};
constexpr int64_t kLateMs = 10;

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Called once the game has played every tick and key of a whole second (1000, 2000, ... ms)
  // and nothing of it can change any more; the game then stands exactly at that second.
  std::function<void(int64_t second)> onSecond;

  // The local clock in virtual ms, driven by the caller; it never goes back.
  virtual void SetClock(int64_t clock) = 0;
  virtual int64_t clock() const = 0;
  // A key of the local keyboard at the clock. Returns the message for the peer when it changes
  // what this machine's player holds (a repeat or a second key of the same meaning does not).
  virtual std::optional<Key> Local(int16_t vk, bool down) = 0;
  // Focus left the window: every key this machine holds is released.
  std::vector<Key> LocalFocusLost();
  // A key of the peer's player, and the peer's promise that nothing earlier than `time` follows.
  virtual void Peer(const Key& k) = 0;
  virtual void PeerHorizon(int64_t time) = 0;
  // The peer has gone: its keys are released and the game runs on as one machine's two-player
  // game, the keyboard steering both players without delay.
  virtual void PeerGone() = 0;
  virtual bool peerGone() const = 0;
  // Freezes the game where it stands (the two games went apart).
  virtual void Stop() = 0;
  virtual bool stopped() const = 0;
  // Plays the game as far as the clock and the peer's keys allow.
  virtual void Advance() = 0;

  // The virtual time the game stands at.
  virtual int64_t processed() const = 0;
  // Every local key acting before this time has been stamped (and sent).
  virtual int64_t localHorizon() const = 0;
  virtual int64_t peerHorizon() const = 0;
  virtual int32_t delay() const = 0;
  virtual Side localSide() const = 0;
  virtual const PlayFigures& figures() const = 0;
  int64_t ticks() const { return figures().ticks; }
  int64_t waitedTicks() const { return figures().waited; }
  // Every key change applied for good so far, in order, for writing the session down: a list that
  // only ever grows.
  virtual const std::vector<AppliedKey>& applied() const = 0;
  // Every key change in the game as it stands, up to processed(): applied() and those that a key
  // of the peer may still correct.
  virtual const std::vector<AppliedKey>& played() const { return applied(); }
  // Every key change up to this time is in applied() and the game has played that far: what a
  // watcher may be shown.
  virtual int64_t settledTo() const { return processed(); }

 protected:
  // This machine's keyboard: the keys it holds, and the game key each means.
  class Keyboard {
   public:
    // The game key whose holding changes as `vk` goes down or up (a repeat, or a second key of
    // the same meaning, changes none). `alone`: the peer has gone and keys mean themselves.
    std::optional<int16_t> Change(int16_t vk, bool down, Side side, bool alone);
    bool held(int vk) const { return held_[vk]; }
    void Forget(int vk) { held_[vk] = false; }

   private:
    std::array<bool, 256> held_{};
  };
  Keyboard keyboard_;
};

}  // namespace vorlix::net
