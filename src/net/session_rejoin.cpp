// Games taken up where they stand: the peer's line drops and the game stands, the peer comes back
// and gets the game, a new game takes up what it is sent.
#include "session.h"

#include "rollback.h"
#include "screens.h"
#include "driver.h"

namespace vorlix::net {

void Session::Reconnect(Transport& t) {
  if (phase_ != Phase::Away) return;
  if (connected_) t_->Close();
  t_ = &t;
  connected_ = false;
  heardHello_ = false;
}

void Session::StopWaiting(int64_t now) {
  if (phase_ != Phase::Away) return;
  // The clock runs on from where it stood.
  origin_ = now - pausedClock_ - lag_;
  phase_ = Phase::Playing;
  PeerGone("vorlix: the other player will not come back; the game goes on here");
  t_->Close();
}

void Session::GoAway(const std::string& line, int64_t now) {
  log_ << line << '\n';
  t_->Close();
  phase_ = Phase::Away;
  connected_ = false;
  heardHello_ = false;
  awaySince_ = now;
  play_->SetClock(ClockAt(now));
  // The game stands: what this keyboard holds is let go, and its keys do nothing until play goes on.
  play_->LocalFocusLost();
  static_cast<Rollback&>(*play_).Settle();
  pausedClock_ = play_->clock();
  mine_.clear();
  theirs_.clear();
}

void Session::ForgetPeer(int64_t now) {
  unacked_.clear();
  unackedFirst_ = 0;
  peerHave_ = 0;
  lastSent_ = -1;
  seenLeast_ = seenReported_ = peerSeen_ = kNoSeen;
  seenSince_ = now;
  nextClockStep_ = now;
  lastPeerKey_ = 0;
  lastPeerHash_ = play_ ? play_->processed() / 1000 * 1000 : 0;
  peerTime_ = play_ ? play_->clock() : 0;
  pings_.clear();
  roundTrip_ = -1;
  ForgetLine(now);
  mine_.clear();
  theirs_.clear();
  lastHeard_ = now;
  lastKeys_ = now;
  quietFor_ = 0;
  keyless_ = false;
  nextPing_ = now;
  windowStart_ = 0;
  messagesInWindow_ = 0;
}

size_t Session::SendKeys(Transport& t, size_t from, int64_t upTo) const {
  const std::vector<AppliedKey>& keys = play_->applied();
  History h;
  size_t i = from;
  for (; i < keys.size() && keys[i].time <= upTo; ++i) {
    h.keys.push_back({static_cast<uint32_t>(keys[i].time), static_cast<uint16_t>(keys[i].code),
                      static_cast<uint8_t>(keys[i].down ? 1 : 0)});
    if (h.keys.size() == kMaxHistoryKeys) {
      t.Send(Encode(h));
      h.keys.clear();
    }
  }
  if (!h.keys.empty()) t.Send(Encode(h));
  return i;
}

void Session::SendGame(Transport& t, const Resume& where) const {
  SendKeys(t, 0, where.at);
  t.Send(Encode(where));
}

bool Session::TakeHistory(const History& h, int64_t after) {
  if (history_.size() + h.keys.size() > kMaxHistory) {
    Refuse("a game of more than " + std::to_string(kMaxHistory) + " key changes to take up");
    return false;
  }
  // In order, and (watching) after the time already shown, every change up to which was sent.
  const int64_t last = history_.empty() ? -1 : history_.back().time;
  if (h.keys.front().time < last || (after >= 0 && h.keys.front().time <= after)) {
    Refuse("a key change at " + std::to_string(h.keys.front().time) + " ms, before the " + std::to_string(last) +
           " ms already heard");
    return false;
  }
  for (const vorlix::net::Key& k : h.keys) history_.push_back({k.time, static_cast<int16_t>(k.code), k.down != 0});
  return true;
}

void Session::WatchTo(int64_t time) {
  // Ticks at a time run before the keys at that time, as they did in the game that applied them;
  // a watcher's game stands exactly at each whole second once, with every key up to it applied.
  for (;;) {
    const int64_t upTo = std::min(time, watchSecond_);
    for (; watchNext_ < history_.size() && history_[watchNext_].time <= upTo; ++watchNext_) {
      const AppliedKey& k = history_[watchNext_];
      if (o_.watch) watched_.push_back(k);
      AdvanceTo(g_, k.time);
      if (k.down) Form_KeyDown(g_, k.code);
      else Form_KeyUp(g_, k.code);
    }
    AdvanceTo(g_, upTo);
    if (upTo < watchSecond_) break;
    watchSecond_ += 1000;
    if (o_.watch && onSecond) onSecond(upTo);
  }
  watchTo_ = time;
  // A watcher keeps no more of the game than it has still to play.
  if (o_.watch && watchNext_ == history_.size()) {
    history_.clear();
    watchNext_ = 0;
  }
}

void Session::TakeUp(const Resume& r, int64_t now) {
  if (!history_.empty() && history_.back().time > r.at)
    return Refuse("a key change at " + std::to_string(history_.back().time) + " ms, after the game it took up at " +
                  std::to_string(r.at) + " ms");
  if (!o_.watch && r.start.window == 0) return Refuse("a game in lockstep to take up, which only a game that rolls back can");
  start_ = r.start;
  g_.clockBase = start_.clockReading;
  Form_Load(g_);
  // The same keys at the same times make the same game: played from its start to where it stands.
  WatchTo(r.at);
  phase_ = Phase::Playing;
  if (o_.watch) {
    origin_ = now - r.at;
    ForgetPeer(now);
    return;
  }
  side_ = r.side;
  auto play = std::make_unique<Rollback>(g_, start_.delay, side_, start_.window);
  play->TakeUp(r.clock, r.at, history_, r.held, r.pending);
  history_.clear();
  watchNext_ = 0;
  Install(std::move(play));
  origin_ = now - r.clock;
  lag_ = 0;
  ForgetPeer(now);
  log_ << "vorlix: took up the game at " << r.at << " ms\n";
}

// The peer is back: it gets the game as it stands, and both play on from there.
void Session::GiveBack(int64_t now) {
  const auto& rb = static_cast<const Rollback&>(*play_);
  Resume r;
  r.start = start_;
  r.side = side_ == Side::Left ? Side::Right : Side::Left;
  r.clock = static_cast<uint32_t>(pausedClock_);
  r.at = static_cast<uint32_t>(rb.processed());
  r.held = rb.held();
  r.pending = rb.Pending();
  // Never more than a few: keys within the window, and what the two sides let go of.
  if (r.pending.size() > kMaxPendingKeys)
    return Refuse("a return while " + std::to_string(r.pending.size()) + " keys here are still to act, more than a game taken up carries");
  SendGame(*t_, r);
  log_ << "vorlix: " << (who_.empty() ? "the other player" : who_) << " took up the game at " << r.at << " ms\n";
  phase_ = Phase::Playing;
  origin_ = now - pausedClock_ - lag_;
  ForgetPeer(now);
}

}  // namespace vorlix::net
