// The session's rules: greeting and start, the checks on every message of the peer, horizons,
// hashes once a second, pings, silence and leaving.
#include "session.h"

#include <sstream>

#include "lockstep.h"
#include "rollback.h"
#include "screens.h"
#include "state_hash.h"
#include "driver.h"

namespace vorlix::net {
namespace {

// Inputs go out this often (and at once on a key): the peer then never waits on a tick for want
// of a horizon, and the line carries about a hundred small datagrams a second.
constexpr int64_t kSendStep = 10;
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

const char* SideName(Side s) { return s == Side::Left ? "left" : "right"; }

}  // namespace

Session::Session(Game& g, Transport& t, SessionOptions o, std::ostream& log) : g_(g), t_(&t), o_(std::move(o)), log_(log) {}

Side Session::side() const {
  if (phase_ != Phase::Waiting) return side_;
  if (o_.host) return o_.hostSide;
  return start_.hostSide == Side::Left ? Side::Right : Side::Left;
}

void Session::SendNow(const Message& m) { t_->Send(Encode(m)); }

void Session::Reconnect(Transport& t) {
  if (phase_ != Phase::Away) return;
  if (connected_) t_->Close();
  t_ = &t;
  connected_ = false;
  heardHello_ = false;
}

bool Session::AddWatcher(Transport& t) {
  if (o_.watch || watchers() >= kMaxWatchers) return false;
  // Room for the new one among those gone.
  watchers_.erase(std::remove_if(watchers_.begin(), watchers_.end(), [](const Watcher& w) { return w.gone; }),
                  watchers_.end());
  Watcher w;
  w.t = &t;
  watchers_.push_back(w);
  return true;
}

bool Session::WatcherGone(const Transport& t) const {
  for (const Watcher& w : watchers_)
    if (w.t == &t) return w.gone;
  return true;
}

void Session::StopWaiting(int64_t now) {
  if (phase_ != Phase::Away) return;
  // The clock runs on from where it stood.
  origin_ = now - pausedClock_ - lag_;
  phase_ = Phase::Playing;
  PeerGone("vorlix: the other player will not come back; the game goes on here");
  t_->Close();
}

size_t Session::watchers() const {
  return static_cast<size_t>(std::count_if(watchers_.begin(), watchers_.end(), [](const Watcher& w) { return !w.gone; }));
}

bool Session::Future(int64_t time) const {
  const int64_t clock = play_ ? play_->clock() : 0;
  return time > clock + start_.delay + kFutureLimit;
}

void Session::Refuse(const std::string& why) {
  if (phase_ == Phase::Waiting || phase_ == Phase::Away) {
    log_ << "vorlix: refused " << (who_.empty() ? "the other game" : who_) << ": " << why << '\n';
    t_->Close();
    connected_ = false;
    heardHello_ = false;
    // A host, or a game waiting for its peer to come back, goes on waiting; a guest has nobody
    // else to play with.
    if (!o_.host && phase_ == Phase::Waiting) phase_ = Phase::Refused;
    return;
  }
  if (o_.watch) {
    log_ << "vorlix: stopped watching: the other game sent " << why << '\n';
    phase_ = Phase::PeerLeft;
    connected_ = false;
  } else {
    PeerGone("vorlix: the connection is closed: the other game sent " + why);
  }
  t_->Close();
}

void Session::PeerGone(const std::string& line) {
  if (phase_ != Phase::Playing) return;
  log_ << line << '\n';
  phase_ = Phase::PeerLeft;
  connected_ = false;
  theirs_.clear();
  play_->PeerGone();
}

void Session::Leave() {
  if (connected_) t_->Close();
  connected_ = false;
  for (Watcher& w : watchers_)
    if (!w.gone && w.connected) w.t->Close();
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
  mine_.clear();
  theirs_.clear();
  lastHeard_ = now;
  lastMessage_ = now;
  nextPing_ = now;
  windowStart_ = 0;
  messagesInWindow_ = 0;
}

void Session::Install(std::unique_ptr<Scheduler> play) {
  play_ = std::move(play);
  play_->onSecond = [this](int64_t second) {
    if (onSecond) onSecond(second);
    // A game alone has nothing to compare with.
    if (phase_ != Phase::Playing) return;
    const auto parts = HashGame(g_).parts;
    mine_[second] = parts;
    if (connected_) SendNow(Hash{static_cast<uint32_t>(second), parts});
    CompareHashes();
  };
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

void Session::Begin(const Start& s, int64_t now) {
  start_ = s;
  origin_ = now;
  g_.clockBase = s.clockReading;
  side_ = o_.host ? s.hostSide : (s.hostSide == Side::Left ? Side::Right : Side::Left);
  if (s.window == 0) Install(std::make_unique<Lockstep>(g_, s.delay, side_));
  else Install(std::make_unique<Rollback>(g_, s.delay, side_, s.window));
  Form_Load(g_);
  phase_ = Phase::Playing;
  lastHeard_ = now;
  lastMessage_ = now;
  nextPing_ = now;
  seenSince_ = now;
  nextClockStep_ = now;
  windowStart_ = 0;
  messagesInWindow_ = 0;
}

void Session::CompareHashes() {
  while (!mine_.empty() && !theirs_.empty()) {
    const auto m = mine_.begin();
    const auto t = theirs_.begin();
    if (m->first < t->first) {
      mine_.erase(m);
    } else if (t->first < m->first) {
      theirs_.erase(t);
    } else {
      if (m->second == t->second && apartAt_ < 0) lastAgreed_ = m->first;
      if (m->second != t->second && apartAt_ < 0) {
        apartAt_ = m->first;
        apartParts_ = DifferingParts(m->second, t->second);
        log_ << "vorlix: the two games went apart at " << apartAt_ << " ms; they differ in: " << apartParts_ << '\n';
        play_->Stop();
        phase_ = Phase::Apart;
        t_->Close();
        connected_ = false;
      }
      mine_.erase(m);
      theirs_.erase(t);
    }
  }
  // Ours wait for the peer's only as long as it could still send them.
  while (mine_.size() > kMaxUnansweredHashes) mine_.erase(mine_.begin());
}

bool Session::CountMessage(int64_t now) {
  // Before the game, on this machine's clock; then on the peer's, as its messages stamp it, so
  // that a backlog this machine let build up is never blamed on the peer.
  const int64_t at = phase_ == Phase::Waiting ? now : peerTime_;
  if (at - windowStart_ >= 1000) {
    windowStart_ = at;
    messagesInWindow_ = 0;
  }
  if (++messagesInWindow_ <= kMaxMessagesPerSecond) return true;
  Refuse("more than " + std::to_string(kMaxMessagesPerSecond) + " messages in a second");
  return false;
}

void Session::Handle(const TransportEvent& e, int64_t now) {
  const auto turnAway = [&](const std::string& who) {
    log_ << "vorlix: turned away " << (who.empty() ? "another caller" : who) << ": a game is already running\n";
  };
  switch (e.kind) {
    case TransportEvent::Kind::Connected:
      if ((phase_ != Phase::Waiting && phase_ != Phase::Away) || connected_) {
        // One game, one peer: a later caller is told so and turned away.
        if (!connected_) t_->Close(CloseReason::Busy);
        turnAway(e.who);
        return;
      }
      connected_ = true;
      who_ = e.who;
      lastHeard_ = now;
      connectedAt_ = now;
      windowStart_ = now;
      messagesInWindow_ = 0;
      SendNow(Hello{kProtocol, o_.version, o_.builtIns, o_.watch ? Role::Watcher : Role::Player});
      return;
    case TransportEvent::Kind::TurnedAway:
      turnAway(e.who);
      return;
    case TransportEvent::Kind::Closed:
      if (phase_ == Phase::Away) {
        // Whoever called to take the game up went again; the game waits on.
        connected_ = false;
        heardHello_ = false;
        return;
      }
      if (o_.watch && phase_ == Phase::Playing) {
        log_ << "vorlix: the game watched has ended\n";
        phase_ = Phase::PeerLeft;
        connected_ = false;
        return;
      }
      if (phase_ == Phase::Waiting) {
        if (e.reason == CloseReason::Busy)
          log_ << "vorlix: refused by " << (who_.empty() ? "the other game" : who_) << ": a game is already running\n";
        else if (connected_ || !o_.host)
          log_ << "vorlix: the other game closed the connection before the game began\n";
        connected_ = false;
        heardHello_ = false;
        if (!o_.host) phase_ = Phase::Refused;
        return;
      }
      PeerGone("vorlix: the other player left; the game goes on here");
      return;
    case TransportEvent::Kind::Heard:
      if (connected_) lastHeard_ = now;
      return;
    case TransportEvent::Kind::Received: break;
  }
  if (!connected_) return;
  lastHeard_ = now;
  if (!CountMessage(now)) return;
  std::string why;
  const auto m = Decode(e.bytes.data(), e.bytes.size(), why);
  if (!m) {
    Refuse(why);
    return;
  }
  HandleMessage(*m, now);
}

void Session::HandleMessage(const Message& m, int64_t now) {
  if (phase_ == Phase::Waiting || phase_ == Phase::Away) {
    if (const auto* h = std::get_if<Hello>(&m)) {
      if (heardHello_) return Refuse("a second greeting");
      if (h->role != Role::Player) return Refuse("a watcher's greeting on a player's connection");
      if (h->protocol != kProtocol || h->version != o_.version) {
        return Refuse("it runs vorlix " + h->version + " (protocol " + std::to_string(h->protocol) + "), this is vorlix " +
                      o_.version + " (protocol " + std::to_string(kProtocol) + ")");
      }
      if (h->assets != o_.builtIns) {
        return Refuse("it is another build of vorlix " + h->version +
                      ", whose built-in pictures or tables differ from this one's");
      }
      heardHello_ = true;
      if (phase_ == Phase::Away) {
        // The peer is back: it gets the game as it stands, and both play on from there.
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
        return;
      }
      if (o_.host) {
        const Start s{o_.clockReading, static_cast<uint16_t>(o_.delay), o_.hostSide, static_cast<uint16_t>(o_.window)};
        SendNow(s);
        Begin(s, now);
      }
      return;
    }
    if (phase_ == Phase::Waiting && !o_.host && heardHello_) {
      if (const auto* s = std::get_if<Start>(&m); s && !o_.watch) return Begin(*s, now);
      if (const auto* h = std::get_if<History>(&m)) {
        TakeHistory(*h, -1);
        return;
      }
      if (const auto* r = std::get_if<Resume>(&m)) return TakeUp(*r, now);
    }
    // The host's first inputs may overtake its greeting and start on the channel that does not wait.
    if (std::holds_alternative<Inputs>(m) && !o_.host) return;
    return Refuse("a message out of turn before the game began");
  }
  if (phase_ != Phase::Playing) return;
  if (o_.watch) {
    if (const auto* h = std::get_if<History>(&m)) {
      TakeHistory(*h, watchTo_);
    } else if (const auto* s = std::get_if<Settled>(&m)) {
      if (s->time < watchTo_) return Refuse("a game settled up to " + std::to_string(s->time) + " ms, before the " +
                                            std::to_string(watchTo_) + " ms it had already reached");
      if (s->time > ClockAt(now) + kFutureLimit) return Refuse("a game settled up to " + std::to_string(s->time) + " ms, too far ahead");
      WatchTo(s->time);
    } else if (const auto* ping = std::get_if<Ping>(&m)) {
      SendNow(Pong{ping->stamp});
    } else if (const auto* pong = std::get_if<Pong>(&m)) {
      TakePong(*pong, now);
    } else {
      return Refuse("a message a watcher has no use for");
    }
    return;
  }
  Scheduler& ls = *play_;
  const auto late = [&](int64_t time, const char* what) {
    return std::string(what) + " at " + std::to_string(time) + " ms, before the " + std::to_string(ls.peerHorizon()) +
           " ms it had already reached";
  };
  const auto early = [&](int64_t time, const char* what) {
    return std::string(what) + " at " + std::to_string(time) + " ms, too far ahead of this game's " +
           std::to_string(ls.clock()) + " ms";
  };
  // Only the game's own messages show that the peer plays; pings only keep the line alive.
  if (!std::holds_alternative<Ping>(m) && !std::holds_alternative<Pong>(m)) lastMessage_ = now;
  if (const auto* in = std::get_if<Inputs>(&m)) {
    if (in->ack > unackedFirst_ + unacked_.size())
      return Refuse("an acknowledgement of " + std::to_string(in->ack) + " keys, more than the " +
                    std::to_string(unackedFirst_ + unacked_.size()) + " sent");
    if (in->first > peerHave_)
      return Refuse("key number " + std::to_string(in->first) + " while key number " + std::to_string(peerHave_) +
                    " had not come");
    if (Future(in->clock)) return Refuse(early(in->clock, "a clock"));
    for (size_t i = peerHave_ - in->first; i < in->keys.size(); ++i) {
      const auto& k = in->keys[i];
      if (k.time < ls.peerHorizon() || k.time < lastPeerKey_) return Refuse(late(k.time, "a key"));
      if (Future(k.time)) return Refuse(early(k.time, "a key"));
      lastPeerKey_ = k.time;
      ++peerHave_;
      ls.Peer(k);
    }
    // An older datagram overtaken by a newer one says less than what is known: its horizon and
    // acknowledgement are passed over, never held against the peer.
    if (in->horizon > ls.peerHorizon()) {
      if (Future(in->horizon)) return Refuse(early(in->horizon, "a horizon"));
      ls.PeerHorizon(in->horizon);
    }
    while (unackedFirst_ < in->ack) {
      unacked_.pop_front();
      ++unackedFirst_;
    }
    peerTime_ = std::max<int64_t>(peerTime_, in->clock);
    seenLeast_ = std::min<int64_t>(seenLeast_ == kNoSeen ? INT64_MAX : seenLeast_, ls.clock() - in->clock);
    if (in->seen != kNoSeen) peerSeen_ = in->seen;
  } else if (const auto* hash = std::get_if<Hash>(&m)) {
    if (hash->time % 1000 != 0 || hash->time == 0) return Refuse("a hash for " + std::to_string(hash->time) + " ms, not a whole second");
    if (hash->time <= lastPeerHash_) return Refuse(late(hash->time, "a hash"));
    if (Future(hash->time)) return Refuse(early(hash->time, "a hash"));
    lastPeerHash_ = hash->time;
    peerTime_ = std::max<int64_t>(peerTime_, hash->time);
    theirs_[hash->time] = hash->parts;
    if (theirs_.size() > kMaxUnansweredHashes + 8) return Refuse("hashes far ahead of this game");
    CompareHashes();
  } else if (const auto* ping = std::get_if<Ping>(&m)) {
    SendNow(Pong{ping->stamp});
  } else if (const auto* pong = std::get_if<Pong>(&m)) {
    TakePong(*pong, now);
  } else if (std::holds_alternative<Hello>(m)) {
    return Refuse("a second greeting");
  } else if (std::holds_alternative<Start>(m)) {
    return Refuse("a second start");
  } else {
    return Refuse("a game to take up while one is under way");
  }
}

void Session::Step(int64_t now) {
  StepPlay(now);
  // Watchers hear of what this step settled.
  ServeWatchers(now);
}

void Session::StepPlay(int64_t now) {
  // What arrives now is judged against the clock as it stands now (which stands while Away).
  if (play_ && phase_ != Phase::Away) play_->SetClock(ClockAt(now));
  // Bounded: a flood is cut off by the rate limit long before this many.
  for (int i = 0; i < 4 * kMaxMessagesPerSecond; ++i) {
    const auto e = t_->Poll();
    if (!e) break;
    Handle(*e, now);
  }
  if (phase_ == Phase::Waiting || phase_ == Phase::Away) {
    if (connected_ && !heardHello_ && now - connectedAt_ > o_.greet)
      Refuse("no greeting within " + std::to_string(o_.greet / 1000) + " s");
    else if (connected_ && now - lastHeard_ > o_.silence)
      Refuse("nothing heard for " + std::to_string(o_.silence / 1000) + " s");
    if (phase_ == Phase::Away && now - awaySince_ > o_.rejoin) {
      // Nobody came back: the clock runs on from where it stood, this keyboard playing both.
      origin_ = now - pausedClock_ - lag_;
      phase_ = Phase::Playing;
      PeerGone("vorlix: the other player did not come back within " + std::to_string(o_.rejoin / 1000) +
               " s; the game goes on here");
      t_->Close();
    }
    if (phase_ != Phase::Playing) return;
  }
  if (o_.watch) {
    if (phase_ == Phase::Playing && now - lastHeard_ > o_.silence) {
      log_ << "vorlix: nothing heard from the game watched for " << o_.silence / 1000 << " s\n";
      phase_ = Phase::PeerLeft;
      t_->Close();
      connected_ = false;
    }
    if (phase_ == Phase::Playing) PingWhenDue(now);
    return;
  }
  if (!play_) return;
  Scheduler& ls = *play_;
  if (phase_ == Phase::Playing && now - lastHeard_ > o_.silence) {
    const std::string line = "vorlix: nothing heard from the other player for " + std::to_string(o_.silence / 1000) + " s";
    // A game that rolls back can stand and wait for the peer to come back; lockstep plays on alone.
    if (o_.rejoin > 0 && dynamic_cast<Rollback*>(play_.get()) && !play_->stopped()) {
      GoAway(line + "; waiting " + std::to_string(o_.rejoin / 1000) + " s for it to come back", now);
      return;
    }
    PeerGone(line + "; the game goes on here");
    t_->Close();
  }
  // An honest game sends a horizon many times a second; one that only keeps the line alive
  // would hold this game waiting for ever.
  if (phase_ == Phase::Playing && now - lastMessage_ > o_.stall) {
    PeerGone("vorlix: the other game sent nothing for " + std::to_string(o_.stall / 1000) + " s; the game goes on here");
    t_->Close();
  }
  ls.SetClock(ClockAt(now));
  ls.Advance();
  if (phase_ != Phase::Playing) return;
  KeepClockWithPeer(now);
  if (lastSent_ < 0 || now - lastSent_ >= kSendStep) SendInputs(now);
  PingWhenDue(now);
}

void Session::Key(int16_t vk, bool down, int64_t now) {
  if (!play_ || phase_ == Phase::Apart || phase_ == Phase::Away) return;
  play_->SetClock(ClockAt(now));
  const auto k = play_->Local(vk, down);
  if (!k || phase_ != Phase::Playing) return;
  unacked_.push_back(*k);
  SendInputs(now);
}

void Session::FocusLost(int64_t now) {
  if (!play_ || phase_ == Phase::Apart || phase_ == Phase::Away) return;
  play_->SetClock(ClockAt(now));
  const auto keys = play_->LocalFocusLost();
  if (keys.empty() || phase_ != Phase::Playing) return;
  unacked_.insert(unacked_.end(), keys.begin(), keys.end());
  SendInputs(now);
}

void Session::SendInputs(int64_t now) {
  lastSent_ = now;
  Inputs in;
  in.clock = static_cast<uint32_t>(play_->clock());
  in.ack = peerHave_;
  in.first = unackedFirst_;
  in.seen = static_cast<int32_t>(seenReported_);
  const size_t n = std::min(unacked_.size(), kMaxInputKeys);
  in.keys.assign(unacked_.begin(), unacked_.begin() + static_cast<std::ptrdiff_t>(n));
  // With more keys waiting than one datagram holds, the promise stops at the first left out.
  in.horizon = static_cast<uint32_t>(n < unacked_.size() ? unacked_[n].time : play_->localHorizon());
  t_->SendUnreliable(Encode(in));
}

void Session::DropWatcher(Watcher& w, const std::string& why) {
  if (w.gone) return;
  log_ << "vorlix: a watcher is gone: " << why << '\n';
  if (w.connected) w.t->Close();
  w.gone = true;
}

void Session::ServeWatchers(int64_t now) {
  for (Watcher& w : watchers_) {
    if (w.gone) continue;
    for (int i = 0; i < 64 && !w.gone; ++i) {
      const auto e = w.t->Poll();
      if (!e) break;
      if (e->kind == TransportEvent::Kind::Connected) {
        w.connected = true;
        w.heard = w.since = w.windowStart = now;
        w.t->Send(Encode(Hello{kProtocol, o_.version, o_.builtIns, Role::Player}));
        continue;
      }
      if (e->kind == TransportEvent::Kind::Closed) {
        w.connected = false;
        DropWatcher(w, "it left");
        continue;
      }
      if (!w.connected) continue;
      w.heard = now;
      if (e->kind != TransportEvent::Kind::Received) continue;
      // A watcher only greets and pings: a few messages a second at most.
      if (now - w.windowStart >= 1000) {
        w.windowStart = now;
        w.messages = 0;
      }
      if (++w.messages > 100) {
        DropWatcher(w, "more than 100 messages in a second");
        continue;
      }
      std::string why;
      const auto m = Decode(e->bytes.data(), e->bytes.size(), why);
      if (!m) {
        DropWatcher(w, "it sent " + why);
      } else if (const auto* h = std::get_if<Hello>(&*m)) {
        if (w.greeted) DropWatcher(w, "it sent a second greeting");
        else if (h->role != Role::Watcher) DropWatcher(w, "a player's greeting on a watcher's connection");
        else if (h->protocol != kProtocol || h->version != o_.version || h->assets != o_.builtIns)
          DropWatcher(w, "it runs vorlix " + h->version + " (protocol " + std::to_string(h->protocol) + ") or another build");
        else w.greeted = true;
      } else if (const auto* ping = std::get_if<Ping>(&*m)) {
        w.t->Send(Encode(Pong{ping->stamp}));
      } else {
        DropWatcher(w, "it sent a message a watcher has no business sending");
      }
    }
    if (w.gone) continue;
    if (w.connected && ((!w.greeted && now - w.since > o_.greet) || now - w.heard > o_.silence)) {
      DropWatcher(w, w.greeted ? "nothing heard from it" : "no greeting");
      continue;
    }
    // Served once there is a game to watch, then a few times a second.
    if (!w.greeted || !play_ || now - w.lastSend < o_.watchEvery) continue;
    w.lastSend = now;
    const int64_t to = play_->settledTo();
    if (to <= w.sentTo) continue;
    // First the game from its start, as a returning player gets it; then what has settled since.
    w.sent = SendKeys(*w.t, w.sent, to);
    if (!w.begun) {
      Resume r;
      r.start = start_;
      r.clock = r.at = static_cast<uint32_t>(to);
      w.t->Send(Encode(r));
      w.begun = true;
    } else {
      w.t->Send(Encode(Settled{static_cast<uint32_t>(to)}));
    }
    w.sentTo = to;
  }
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

std::string Session::Status() const {
  switch (phase_) {
    case Phase::Waiting: return "";
    case Phase::Playing: {
      const std::string what = o_.watch ? "watching" : "network";
      return roundTrip_ >= 0 ? what + ": " + std::to_string(roundTrip_) + " ms" : what;
    }
    case Phase::Away: return "the other player's line dropped: waiting for it to come back";
    case Phase::PeerLeft: return o_.watch ? "the game watched has ended" : "peer left";
    case Phase::Apart: return "the two games went apart at " + std::to_string(apartAt_) + " ms";
    case Phase::Refused: return "refused";
  }
  return "";
}

std::string Session::SessionScript() const {
  std::ostringstream out;
  out << "# vorlix " << o_.version << ": network session of the " << (o_.host ? "host" : "guest") << " ("
      << SideName(side()) << " well), delay " << start_.delay << " ms\n";
  out << "seed " << start_.clockReading << '\n';
  int64_t at = 0;
  if (play_) {
    for (const auto& k : play_->played()) {
      if (k.time > at) out << "wait " << (k.time - at) << '\n';
      at = std::max(at, k.time);
      out << (k.down ? "down " : "up ") << k.code << '\n';
    }
    if (play_->processed() > at) out << "wait " << (play_->processed() - at) << '\n';
  }
  out << "state\n";
  return out.str();
}

}  // namespace vorlix::net
