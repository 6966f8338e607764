// The session's line and clocks: the rate rule on the peer's messages, pings and the round trip,
// and this game's clock kept with the peer's.
#include "session.h"

namespace vorlix::net {
namespace {

// The clocks: lateness is gathered over this long (short, so that what a side acts on is fresh
// and it does not overshoot), and a game's clock moves by a millisecond at
// most every kClockStep (4 ms a second) while the two stand more than kClockSlack apart.
constexpr int64_t kSeenWindow = 250;
constexpr int64_t kClockStep = 250;
constexpr int64_t kClockSlack = 2;
constexpr int64_t kPingInterval = 1000;
// Pings waiting for their answer: more than a minute of them, longer than any stall the
// connection survives, so an honest answer never finds its ping forgotten.
constexpr size_t kMaxPings = 64;

}  // namespace

bool Session::CountMessage(int64_t now) {
  // A player's messages are counted on the peer's clock, as its keys and hashes stamp it, so that
  // a backlog this machine let build up is never blamed on the peer. Before the game, while the
  // game stands, and for a watcher, whose game's messages stamp no clock of the peer's (a few
  // dozen a second), on this machine's.
  const int64_t at = phase_ != Phase::Playing || o_.watch ? now : peerTime_;
  if (at - windowStart_ >= 1000) {
    windowStart_ = at;
    messagesInWindow_ = 0;
  }
  if (++messagesInWindow_ <= kMaxMessagesPerSecond) return true;
  Refuse("more than " + std::to_string(kMaxMessagesPerSecond) + " messages in a second");
  return false;
}

void Session::PingWhenDue(int64_t now) {
  if (now < nextPing_) return;
  nextPing_ = now + kPingInterval;
  pings_.push_back(static_cast<uint32_t>(now));
  if (pings_.size() > kMaxPings) pings_.pop_front();
  SendNow(Ping{static_cast<uint32_t>(now)});
}

void Session::TakePong(const Pong& pong, int64_t now) {
  bool known = false;
  while (!pings_.empty() && !known) {
    known = pings_.front() == pong.stamp;
    pings_.pop_front();
  }
  if (!known) return Refuse("an answer to a ping never sent");
  roundTrip_ = static_cast<uint32_t>(now) - pong.stamp;
}

void Session::KeepClockWithPeer(int64_t now) {
  if (now - seenSince_ >= kSeenWindow) {
    seenSince_ = now;
    seenReported_ = seenLeast_;
    seenLeast_ = kNoSeen;
  }
  if (now < nextClockStep_ || seenReported_ == kNoSeen || peerSeen_ == kNoSeen) return;
  nextClockStep_ = now + kClockStep;
  // Each side sees the other's datagrams late by the line's time plus how far it runs ahead; the
  // line's time cancels out of the difference. The one ahead holds back, the one behind moves
  // on, a millisecond a step each, so the pair keeps to real time between them.
  const int64_t ahead = (seenReported_ - peerSeen_) / 2;
  if (ahead > kClockSlack) ++lag_;
  else if (ahead < -kClockSlack) --lag_;
}

}  // namespace vorlix::net
