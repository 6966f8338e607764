// Watchers: the connections this game serves the settled keys to, and (watching) the game's
// messages as a watcher hears them.
#include "session.h"

#include <algorithm>

namespace vorlix::net {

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

size_t Session::watchers() const {
  return static_cast<size_t>(std::count_if(watchers_.begin(), watchers_.end(), [](const Watcher& w) { return !w.gone; }));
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

void Session::HandleWatched(const Message& m, int64_t now) {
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
}

}  // namespace vorlix::net
