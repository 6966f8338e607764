// The session's rules: greeting and start, the connection's events, stepping the game, silence and
// leaving, and what the caption says. Play messages are judged in session_play.cpp, pings and clocks
// in session_clock.cpp, games taken up in session_rejoin.cpp, watchers in session_watch.cpp.
#include "session.h"

#include <sstream>

#include "lockstep.h"
#include "rollback.h"
#include "screens.h"
#include "driver.h"

namespace vorlix::net {
namespace {

// Inputs go out this often (and at once on a key): the peer then never waits on a tick for want
// of a horizon, and the line carries about a hundred small datagrams a second.
constexpr int64_t kSendStep = 10;

const char* SideName(Side s) { return s == Side::Left ? "left" : "right"; }

}  // namespace

Session::Session(Game& g, Transport& t, SessionOptions o, std::ostream& log) : g_(g), t_(&t), o_(std::move(o)), log_(log) {}

Side Session::side() const {
  if (phase_ != Phase::Waiting) return side_;
  if (o_.host) return o_.hostSide;
  return start_.hostSide == Side::Left ? Side::Right : Side::Left;
}

void Session::SendNow(const Message& m) { t_->Send(Encode(m)); }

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
  lastKeys_ = now;
  nextPing_ = now;
  seenSince_ = now;
  nextClockStep_ = now;
  windowStart_ = 0;
  messagesInWindow_ = 0;
  ForgetLine(now);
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
      if (phase_ == Phase::Away) return GiveBack(now);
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
  if (o_.watch) return HandleWatched(m, now);
  HandlePlay(m, now);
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
  // An honest game sends its keys and horizon many times a second: one that only keeps the line
  // alive (answering pings, say) holds this game waiting just as a silent one does.
  const bool silent = now - lastHeard_ > o_.silence;
  if (phase_ == Phase::Playing && (silent || now - lastKeys_ > o_.stall)) {
    const std::string line = silent ? "vorlix: nothing heard from the other player for " + std::to_string(o_.silence / 1000) + " s"
                                    : "vorlix: no keys from the other player for " + std::to_string(o_.stall / 1000) + " s";
    keyless_ = !silent;
    // A game that rolls back can stand and wait for the peer to come back; lockstep plays on alone.
    if (o_.rejoin > 0 && dynamic_cast<Rollback*>(play_.get()) && !play_->stopped()) {
      GoAway(line + "; waiting " + std::to_string(o_.rejoin / 1000) + " s for it to come back", now);
      return;
    }
    PeerGone(line + "; the game goes on here");
    t_->Close();
  }
  quietFor_ = phase_ == Phase::Playing ? now - lastKeys_ : 0;
  ls.SetClock(ClockAt(now));
  ls.Advance();
  if (phase_ != Phase::Playing) return;
  GatherLine(now);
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

std::string Session::Status() const {
  switch (phase_) {
    case Phase::Waiting: return "";
    case Phase::Playing: {
      const std::string what = o_.watch ? "watching" : "network";
      // The game waits for keys that do not come: the round trip would say all is well.
      if (quietFor_ >= 1000) return what + ": no keys from the other player for " + std::to_string(quietFor_ / 1000) + " s";
      if (roundTrip_ < 0) return what;
      return what + ": " + std::to_string(roundTrip_) + " ms" + (poorLine() ? ", poor line" : "");
    }
    case Phase::Away:
      return keyless_ ? "the other player sent no keys: waiting for it to come back"
                      : "the other player's line dropped: waiting for it to come back";
    case Phase::PeerLeft:
      return o_.watch ? "the game watched has ended" : keyless_ ? "peer left: it sent no keys" : "peer left";
    case Phase::Apart: return "the two games went apart at " + std::to_string(apartAt_) + " ms";
    case Phase::Refused: return "refused";
  }
  return "";
}

std::string Session::SessionScript() const {
  std::ostringstream out;
  out << "# vorlix " << o_.version << ": network session of the ";
  if (o_.watch) out << "watcher, delay ";
  else out << (o_.host ? "host" : "guest") << " (" << SideName(side()) << " well), delay ";
  out << start_.delay << " ms\n";
  out << "seed " << start_.clockReading << '\n';
  int64_t at = 0;
  for (const auto& k : play_ ? play_->played() : watched_) {
    if (k.time > at) out << "wait " << (k.time - at) << '\n';
    at = std::max(at, k.time);
    out << (k.down ? "down " : "up ") << k.code << '\n';
  }
  if (shownTo() > at) out << "wait " << (shownTo() - at) << '\n';
  out << "state\n";
  return out.str();
}

}  // namespace vorlix::net
