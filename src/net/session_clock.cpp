// The session's line and clocks: the rate rule on the peer's messages, pings, the line's figures
// (round trip, loss, rollbacks), and this game's clock kept with the peer's.
#include "session.h"

#include <climits>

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
// The line's figures cover the last few seconds and are shown anew each second; a line is poor
// past any of these bounds.
constexpr int64_t kLineSecond = 1000;
constexpr size_t kLineSeconds = 3;
constexpr int64_t kNoNumber = INT64_MIN;
constexpr int64_t kPoorRoundTrip = 300;
constexpr int kPoorLoss = 10;
constexpr int64_t kPoorRollback = 250;
// A round trip longer than this is no honest peer's answer.
constexpr int64_t kLongestTrip = 60000;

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
  // A player's round trip comes from its keys' datagrams: pings go on the channel that resends,
  // and wait behind whatever it resends.
  pingTrip_ = static_cast<uint32_t>(now) - pong.stamp;
  if (o_.watch) roundTrip_ = pingTrip_;
}

void Session::TakeLineFigures(const Inputs& in, int64_t now) {
  const int64_t clock = ClockAt(now);
  // The newest of the peer's Inputs is what this side's next ones acknowledge.
  if (echoAt_ < 0 || in.clock >= echo_) {
    echo_ = in.clock;
    echoAt_ = clock;
  }
  // The round trip: this clock now, less the clock this side stamped in the Inputs the peer
  // acknowledges, less how long the peer held them before answering.
  if (in.echo != 0 && in.echo > lastEcho_) {
    lastEcho_ = in.echo;
    const int64_t trip = clock - in.echo - in.echoAge;
    if (trip >= 0 && trip < kLongestTrip) {
      tripSum_ += trip;
      ++trips_;
    }
  }
  if (lineSeconds_.empty()) lineSeconds_.emplace_back();
  ++lineSeconds_.back().heard;
  if (numberAtSecond_ == kNoNumber) numberAtSecond_ = int64_t{in.number} - 1;
  newestNumber_ = std::max<int64_t>(newestNumber_, in.number);
  if (in.lost != kLossUnknown) lostThere_ = in.lost;
}

void Session::GatherLine(int64_t now) {
  if (lineSeconds_.empty()) lineSeconds_.emplace_back();
  const PlayFigures& f = play_->figures();
  if (f.rollbacks != rollbacksSeen_) {
    rollbacksSeen_ = f.rollbacks;
    lineSeconds_.back().rollback = std::max(lineSeconds_.back().rollback, f.lastRollback);
  }
  if (now - lineSince_ < kLineSecond) return;
  lineSince_ = now;
  if (numberAtSecond_ != kNoNumber) {
    lineSeconds_.back().expected = newestNumber_ - numberAtSecond_;
    numberAtSecond_ = newestNumber_;
  }
  if (trips_ > 0) roundTrip_ = tripSum_ / trips_;
  tripSum_ = trips_ = 0;
  int64_t heard = 0, expected = 0, rollback = 0;
  for (const LineSecond& s : lineSeconds_) {
    heard += s.heard;
    expected += s.expected;
    rollback = std::max(rollback, s.rollback);
  }
  if (expected > 0) line_.lostHere = static_cast<int>(std::clamp<int64_t>(100 * (expected - heard) / expected, 0, 100));
  line_.lostThere = lostThere_;
  line_.rollback = rollback;
  lineSeconds_.emplace_back();
  while (lineSeconds_.size() > kLineSeconds) lineSeconds_.pop_front();
}

void Session::ForgetLine(int64_t now) {
  line_ = Line{};
  lineSince_ = now;
  tripSum_ = trips_ = 0;
  echo_ = lastEcho_ = 0;
  echoAt_ = -1;
  newestNumber_ = -1;
  numberAtSecond_ = kNoNumber;
  lostThere_ = -1;
  rollbacksSeen_ = play_ ? play_->figures().rollbacks : 0;
  lineSeconds_.clear();
}

bool Session::poorLine() const {
  if (phase_ != Phase::Playing || o_.watch) return false;
  return roundTrip_ > kPoorRoundTrip || line_.lostHere >= kPoorLoss || line_.lostThere >= kPoorLoss ||
         line_.rollback >= kPoorRollback;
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
