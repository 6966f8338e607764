// Two networked sessions joined by an in-memory link, each with its own game and its own clock.
#pragma once
#include <sstream>

#include "session.h"
#include "state_hash.h"

namespace vorlix::net::testing {

// A line that can go on carrying signs of life while every message on it is held up, as one
// ordered channel is while a lost packet waits for its resend.
class Muffle : public Transport {
 public:
  explicit Muffle(Transport& inner) : inner_(inner) {}
  void Send(const std::vector<uint8_t>& bytes) override { inner_.Send(bytes); }
  std::optional<TransportEvent> Poll() override {
    auto e = inner_.Poll();
    if (muffled && e && e->kind == TransportEvent::Kind::Received) return TransportEvent{TransportEvent::Kind::Heard, {}, {}};
    return e;
  }
  void Close(CloseReason why) override { inner_.Close(why); }
  bool muffled = false;

 private:
  Transport& inner_;
};

// A game that keeps its line alive and answers pings, but whose keys (its Inputs, and its
// hashes) go nowhere while `withheld`.
class Withhold : public Transport {
 public:
  explicit Withhold(Transport& inner) : inner_(inner) {}
  void Send(const std::vector<uint8_t>& bytes) override {
    std::string why;
    const auto m = Decode(bytes.data(), bytes.size(), why);
    if (!withheld || (m && (std::holds_alternative<Ping>(*m) || std::holds_alternative<Pong>(*m)))) inner_.Send(bytes);
  }
  void SendUnreliable(const std::vector<uint8_t>& bytes) override {
    if (!withheld) inner_.SendUnreliable(bytes);
  }
  std::optional<TransportEvent> Poll() override { return inner_.Poll(); }
  void Close(CloseReason why) override { inner_.Close(why); }
  bool withheld = false;

 private:
  Transport& inner_;
};

struct Pair {
  explicit Pair(int32_t delay = 100, Side hostSide = Side::Left, std::string guestVersion = "0.99",
                uint64_t guestBuiltIns = 7, int64_t hostRejoin = 0) {
    SessionOptions h;
    h.host = true;
    h.version = "0.99";
    h.delay = delay;
    h.hostSide = hostSide;
    h.clockReading = 1234567;
    h.builtIns = 7;
    h.rejoin = hostRejoin;
    SessionOptions j;
    j.host = false;
    j.version = std::move(guestVersion);
    j.builtIns = guestBuiltIns;
    host = std::make_unique<Session>(hostGame, hostEnd, h, hostLog);
    guest = std::make_unique<Session>(guestGame, guestEnd, j, guestLog);
  }
  // Both clocks read `t` (plus the guest's offset), host stepped first.
  void Step(int64_t t) {
    now = t;
    host->Step(t);
    guest->Step(t + guestOffset);
  }
  // Greeting and start: a few steps at time 0.
  void Connect() {
    for (int i = 0; i < 4 && !(host->playing() && guest->playing()); ++i) Step(0);
  }
  // Steps both every `step` ms until `until`.
  void Run(int64_t until, int64_t step = 5) {
    for (int64_t t = now + step; t <= until; t += step) Step(t);
  }

  Game hostGame, guestGame;
  MemoryLink link;
  Muffle hostEnd{link.a()};
  Withhold guestEnd{link.b()};
  std::ostringstream hostLog, guestLog;
  std::unique_ptr<Session> host, guest;
  int64_t now = 0;
  int64_t guestOffset = 0;
};

}  // namespace vorlix::net::testing
