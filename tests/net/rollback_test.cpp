// Rollback: a peer key that comes late is put back where it belongs and the game shown is the
// one lockstep would show; sessions over a late, lossy, reordering line end alike on both
// machines and replay in the script runner; a line cut for longer than the window stalls the
// game, which then goes on; keys of both machines at one millisecond apply in one order; the line's
// figures shown are the key channel's; a datagram never promises keys it left out.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "driver.h"
#include "line.h"
#include "lockstep.h"
#include "rollback.h"
#include "screens.h"
#include "script_runner.h"
#include "session.h"
#include "state_json.h"

namespace vorlix::net {
namespace {

using testing::Line;
using testing::LineShape;

struct Press {
  int64_t at;
  Side side;
  int vk;
  bool down;
};

// From the title to a WALL game at speed 4, both players' keys in turn (the first session test's
// way there), then each player moving.
std::vector<Press> ToWallAndMove() {
  std::vector<Press> p;
  int64_t t = 200;
  const auto tap = [&](Side s, int vk) {
    p.push_back({t, s, vk, true});
    p.push_back({t + 100, s, vk, false});
    t += 300;
  };
  tap(Side::Right, vk::Right);
  for (int i = 0; i < 5; ++i) tap(Side::Left, vk::Down);
  tap(Side::Right, vk::A);
  tap(Side::Left, vk::Space);
  t += 1000;
  tap(Side::Left, vk::Up);
  tap(Side::Right, vk::Left);
  tap(Side::Left, vk::Right);
  tap(Side::Right, vk::Up);
  return p;
}

Surface Frame(const Game& g) {
  Surface s(Window::kClientWidth, Window::kClientHeight);
  g.win.Compose(s);
  return s;
}

// One machine (left) under rollback learns the right player's keys `late(press)` ms after they
// acted; a lockstep game beside it is given every key in time. Both at the same clock.
struct BesideLockstep {
  Game r, l;
  std::unique_ptr<Rollback> rollback;
  std::unique_ptr<Lockstep> lockstep;
  BesideLockstep() {
    r.clockBase = l.clockBase = 77;
    rollback = std::make_unique<Rollback>(r, 0, Side::Left, 1000);
    lockstep = std::make_unique<Lockstep>(l, 0, Side::Left);
    Form_Load(r);
    Form_Load(l);
  }
  template <typename Late>
  void Play(const std::vector<Press>& presses, int64_t end, Late late) {
    std::multimap<int64_t, Key> inFlight;  // by the time the rollback machine hears of them
    int64_t lastDue = 0;
    for (int64_t t = 0; t <= end; t += 5) {
      rollback->SetClock(t);
      lockstep->SetClock(t);
      for (const Press& p : presses) {
        if (p.at != t) continue;
        if (p.side == Side::Left) {
          rollback->Local(static_cast<int16_t>(p.vk), p.down);
          lockstep->Local(static_cast<int16_t>(p.vk), p.down);
        } else {
          const Key k{static_cast<uint32_t>(t), static_cast<uint16_t>(KeyForSide(static_cast<int16_t>(p.vk), Side::Right)),
                      static_cast<uint8_t>(p.down)};
          lockstep->Peer(k);
          // The peer's keys come in the order it sent them: one late holds back those after it.
          lastDue = std::max(lastDue, t + late(p));
          inFlight.emplace(lastDue, k);
        }
      }
      while (!inFlight.empty() && inFlight.begin()->first <= t) {
        rollback->Peer(inFlight.begin()->second);
        inFlight.erase(inFlight.begin());
      }
      // The peer's promise stops at its first key still on the way.
      int64_t horizon = t;
      for (const auto& f : inFlight) horizon = std::min<int64_t>(horizon, f.second.time);
      rollback->PeerHorizon(horizon);
      lockstep->PeerHorizon(t);
      rollback->Advance();
      lockstep->Advance();
    }
  }
};

TEST(NetRollback, APeerKeyTenTicksLateIsPutBackAndTheFrameIsLocksteps) {
  BesideLockstep b;
  const auto presses = ToWallAndMove();
  const int64_t moveAt = presses[presses.size() - 6].at;  // the right player's Left, in play
  ASSERT_EQ(presses[presses.size() - 6].vk, vk::Left);
  // Every key of the peer on time but that one, heard ten play ticks (500 ms) after it acted.
  b.Play(presses, presses.back().at + 1500, [&](const Press& p) { return p.at == moveAt ? 500 : 0; });
  ASSERT_EQ(b.l.s.gameState, 0) << "the lockstep game is in play";
  EXPECT_EQ(b.r.win.now(), b.l.win.now());
  EXPECT_EQ(StateJson(b.r), StateJson(b.l));
  EXPECT_EQ(Frame(b.r).pixels, Frame(b.l).pixels);
  const PlayFigures& f = b.rollback->figures();
  EXPECT_GE(f.rollbacks, 1);
  EXPECT_GE(f.longestRollback, 10) << "the 500 ms since the key hold ten ticks of 50 ms";
  EXPECT_EQ(f.waited, 0) << "within the window nothing waits";
  EXPECT_EQ(f.ticks, b.lockstep->ticks()) << "a tick played again is counted once";
}

TEST(NetRollback, AGameThatSavesAndRestoresIsTheSameGameDownToThePixels) {
  Game g;
  g.clockBase = 5;
  Form_Load(g);
  AdvanceTo(g, 1234);
  const std::string state = StateJson(g);
  const Surface frame = Frame(g);
  GameCopy copy(g);
  copy.Save(g);
  Form_KeyDown(g, vk::Space);
  AdvanceTo(g, 4000);
  ASSERT_NE(StateJson(g), state);
  copy.Restore(g);
  EXPECT_EQ(StateJson(g), state);
  EXPECT_EQ(Frame(g).pixels, frame.pixels);
  EXPECT_EQ(g.win.now(), 1234);
}

// Two sessions over a Line, each machine's presses written down as the test made them.
struct Duo {
  explicit Duo(LineShape shape, int32_t window = kDefaultWindow) : line(shape) {
    SessionOptions h;
    h.host = true;
    h.version = "0.99";
    h.clockReading = 4242;
    h.builtIns = 7;
    h.window = window;
    SessionOptions j = h;
    j.host = false;
    host = std::make_unique<Session>(hostGame, line.a(), h, hostLog);
    guest = std::make_unique<Session>(guestGame, line.b(), j, guestLog);
    host->onSecond = [this](int64_t) { hostStates.push_back(StateJson(hostGame)); };
    guest->onSecond = [this](int64_t) { guestStates.push_back(StateJson(guestGame)); };
    for (int64_t t = 0; t < 2000 && !(host->playing() && guest->playing()); t += 5) Step(t);
  }
  void Step(int64_t t) {
    now = t;
    line.SetNow(t);
    host->Step(t);
    guest->Step(t);
  }
  void Run(int64_t until) {
    for (int64_t t = now + 5; t <= until; t += 5) Step(t);
  }
  // A key of one machine now; what the game's key list should then hold, as this test sees it.
  void Hit(Side side, int vk, bool down) {
    Session& s = side == Side::Left ? *host : *guest;
    s.Key(static_cast<int16_t>(vk), down, now);
    expected.push_back({s.scheduler()->clock(), side, KeyForSide(static_cast<int16_t>(vk), side), down});
  }
  // The key changes both games should have applied: every press, by time, left player first.
  std::vector<AppliedKey> Expected() const {
    auto e = expected;
    std::stable_sort(e.begin(), e.end(), [](const Press& a, const Press& b) {
      return a.at != b.at ? a.at < b.at : a.side < b.side;
    });
    std::vector<AppliedKey> keys;
    for (const Press& p : e) keys.push_back({p.at, static_cast<int16_t>(p.vk), p.down});
    return keys;
  }
  void ExpectAlike(const std::string& name) {
    EXPECT_EQ(host->phase(), Session::Phase::Playing) << name << ": " << hostLog.str();
    EXPECT_EQ(guest->phase(), Session::Phase::Playing) << name << ": " << guestLog.str();
    const size_t seconds = std::min(hostStates.size(), guestStates.size());
    EXPECT_GE(seconds + 2, static_cast<size_t>(now / 1000)) << name << ": every second was reported";
    for (size_t i = 0; i < seconds; ++i) ASSERT_EQ(hostStates[i], guestStates[i]) << name << ": at " << (i + 1) * 1000;
    const auto want = Expected();
    for (Session* s : {host.get(), guest.get()}) {
      const auto& got = s->scheduler()->applied();
      ASSERT_EQ(got.size(), want.size()) << name;
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].time, want[i].time) << name << " key " << i;
        EXPECT_EQ(got[i].code, want[i].code) << name << " key " << i;
        EXPECT_EQ(got[i].down, want[i].down) << name << " key " << i;
      }
    }
    // Each machine's own record of the session replays in the script runner to where it stands.
    for (auto [s, g] : {std::pair{host.get(), &hostGame}, std::pair{guest.get(), &guestGame}}) {
      std::istringstream in(s->SessionScript());
      std::ostringstream out, err;
      ASSERT_EQ(RunScript(in, out, err), 0) << name << err.str();
      EXPECT_EQ(out.str(), StateJson(*g) + "\n") << name;
    }
  }

  Line line;
  Game hostGame, guestGame;
  std::ostringstream hostLog, guestLog;
  std::unique_ptr<Session> host, guest;
  std::vector<std::string> hostStates, guestStates;
  std::vector<Press> expected;
  int64_t now = 0;
};

void ReachWall(Duo& d) {
  int64_t start = d.now;
  for (const Press& p : ToWallAndMove()) {
    d.Run(start + p.at);
    d.Hit(p.side, p.vk, p.down);
  }
}

TEST(NetRollback, RandomSessionsOverABadLineEndAlikeAndReplay) {
  const LineShape shapes[] = {
      {0, 0, 0, 1}, {20, 5, 1, 2}, {40, 5, 5, 3}, {80, 20, 2, 4}, {100, 40, 10, 5}, {150, 30, 20, 6},
  };
  for (const LineShape& shape : shapes) {
    const std::string name = "delay " + std::to_string(shape.delay) + ", jitter " + std::to_string(shape.jitter) +
                             ", loss " + std::to_string(shape.lossPercent) + "%";
    Duo d(shape);
    ReachWall(d);
    ASSERT_EQ(d.hostGame.s.gameState, 0) << name << ": in play";
    // Eight seconds of both players steering at random, each key held 20 to 300 ms.
    std::mt19937 random(shape.seed);
    const int keys[] = {vk::Up, vk::Down, vk::Left, vk::Right};
    std::array<int, 2> holding = {-1, -1};
    const int64_t end = d.now + 8000;
    while (d.now < end) {
      d.Run(d.now + 5 * std::uniform_int_distribution<int>(4, 60)(random));
      const int side = std::uniform_int_distribution<int>(0, 1)(random);
      if (holding[side] >= 0) {
        d.Hit(static_cast<Side>(side), holding[side], false);
        holding[side] = -1;
      } else {
        holding[side] = keys[std::uniform_int_distribution<int>(0, 3)(random)];
        d.Hit(static_cast<Side>(side), holding[side], true);
      }
    }
    for (int side = 0; side < 2; ++side)
      if (holding[side] >= 0) d.Hit(static_cast<Side>(side), holding[side], false);
    d.Run(d.now + 3000);
    d.ExpectAlike(name);
    if (shape.delay >= 40) {
      EXPECT_GT(d.host->scheduler()->figures().rollbacks, 0) << name;
    }
  }
}

TEST(NetRollback, ALineCutForLongerThanTheWindowStallsThenRecovers) {
  Duo d({30, 5, 0, 9});
  ReachWall(d);
  d.Run(d.now + 500);
  const int64_t cutAt = d.now;
  d.line.cut = true;  // no inputs either way; pings and hashes still pass
  d.Run(cutAt + 1500);
  const Scheduler& h = *d.host->scheduler();
  EXPECT_LE(h.processed(), cutAt + kDefaultWindow) << "no further than the window past the peer's last word";
  EXPECT_GT(h.waitedTicks(), 0);
  d.line.cut = false;
  d.Hit(Side::Right, vk::Left, true);
  d.Run(d.now + 200);
  d.Hit(Side::Right, vk::Left, false);
  d.Run(d.now + 3000);
  EXPECT_GE(h.processed(), d.now - 60) << "the game has caught up with the clock";
  EXPECT_GE(h.figures().longestLate, 1500 - kDefaultWindow - 100) << "the stall is counted in full";
  d.ExpectAlike("after the cut");
}

TEST(NetRollback, ClocksThatStartApartMeetHalfWayAndStayTogether) {
  // The guest starts when the host's start reaches it, 80 ms after the host: its clock is 80 ms
  // behind. The host holds back about half of that and the guest moves on the rest, so neither
  // strays from real time by more than half the gap; then they stay together.
  Duo d({80, 0, 0, 21});
  const auto gap = [&] { return d.host->ClockAt(d.now) - d.guest->ClockAt(d.now); };
  EXPECT_LE(std::abs(gap() - 80), 10);
  d.Run(30000);
  EXPECT_LE(std::abs(gap()), 4);
  EXPECT_LE(std::abs(d.host->clockShift() - 40), 8);
  EXPECT_LE(std::abs(d.guest->clockShift() + 40), 8);
  const int64_t hostShift = d.host->clockShift();
  d.Run(90000);
  EXPECT_LE(std::abs(d.host->clockShift() - hostShift), 3) << "no drift once together";
  EXPECT_LE(std::abs(gap()), 4);
  EXPECT_EQ(d.host->scheduler()->waitedTicks(), 0);
  EXPECT_EQ(d.guest->scheduler()->waitedTicks(), 0);
}

TEST(NetRollback, KeysOfBothMachinesAtOneMillisecondApplyLeftPlayerFirstOnBoth) {
  // Space held by the right player; at one millisecond the left presses it and the right lets
  // go. Taken left player first, Space stays held throughout: one change in all until the left
  // lets go. Taken right first, it would be let go and pressed again at that millisecond.
  Duo d({60, 0, 0, 11});
  d.Run(500);
  d.guest->Key(vk::Space, true, d.now);
  const int64_t pressed = d.guest->scheduler()->clock();
  d.Run(1000);
  // Each machine's key at the same game time T, the later clock's reading now.
  const int64_t t = std::max(d.host->ClockAt(d.now), d.guest->ClockAt(d.now));
  d.host->Key(vk::Space, true, d.now + (t - d.host->ClockAt(d.now)));
  d.guest->Key(vk::Space, false, d.now + (t - d.guest->ClockAt(d.now)));
  ASSERT_EQ(d.host->scheduler()->clock(), t);
  ASSERT_EQ(d.guest->scheduler()->clock(), t);
  d.Run(d.now + 1000);
  d.host->Key(vk::Space, false, d.now);
  const int64_t released = d.host->scheduler()->clock();
  d.Run(d.now + 1000);
  for (Session* s : {d.host.get(), d.guest.get()}) {
    const auto& got = s->scheduler()->applied();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].time, pressed);
    EXPECT_TRUE(got[0].down);
    EXPECT_EQ(got[1].time, released);
    EXPECT_FALSE(got[1].down);
  }
  EXPECT_GT(d.host->scheduler()->figures().rollbacks + d.guest->scheduler()->figures().rollbacks, 0)
      << "at least one machine heard the other's key after playing past it";
  EXPECT_EQ(d.hostStates, d.guestStates);
}

}  // namespace
}  // namespace vorlix::net

namespace vorlix::net {
namespace {

TEST(NetRollback, TheLineShownIsTheKeyChannelsRoundTripLossAndLongestRollback) {
  // Each line's true round trip: twice its delay, plus the jitter drawn each way (half of it on
  // the mean), plus up to a step (5 ms) each way before a datagram is read; less the few ms the
  // clocks move meanwhile to keep together. A rollback goes back the line's one-way time, and
  // as far again as the host's clock still stands ahead of the guest's (the guest began a
  // one-way time later; the clocks draw together at 4 ms a second).
  const struct {
    LineShape shape;
    int64_t fewestMs, mostMs;
    int leastLost, mostLost;
    int64_t leastRollback, mostRollback;
    bool poor;
  } cases[] = {
      {{20, 0, 0, 3}, 36, 50, 0, 0, 10, 60, false},
      {{80, 40, 20, 4}, 185, 225, 12, 28, 80, 200, true},
      {{200, 0, 0, 5}, 395, 410, 0, 0, 200, 420, true},
  };
  for (const auto& c : cases) {
    Duo d(c.shape);
    ASSERT_TRUE(d.host->playing() && d.guest->playing());
    // The guest's player taps a key every 300 ms: the host plays each again from its time.
    for (int i = 0; i < 30; ++i) {
      d.Hit(Side::Right, vk::Space, i % 2 == 0);
      d.Run(d.now + 300);
    }
    const std::string name = "delay " + std::to_string(c.shape.delay) + ", loss " + std::to_string(c.shape.lossPercent);
    EXPECT_GE(d.host->roundTrip(), c.fewestMs) << name;
    EXPECT_LE(d.host->roundTrip(), c.mostMs) << name;
    EXPECT_GE(d.guest->roundTrip(), c.fewestMs) << name;
    EXPECT_LE(d.guest->roundTrip(), c.mostMs) << name;
    for (const Session* s : {d.host.get(), d.guest.get()}) {
      EXPECT_GE(s->line().lostHere, c.leastLost) << name;
      EXPECT_LE(s->line().lostHere, c.mostLost) << name;
      EXPECT_GE(s->line().lostThere, c.leastLost) << name;
      EXPECT_LE(s->line().lostThere, c.mostLost) << name;
      EXPECT_EQ(s->poorLine(), c.poor) << name;
      EXPECT_EQ(s->Status().ends_with(", poor line"), c.poor) << name << ": " << s->Status();
    }
    EXPECT_GE(d.host->line().rollback, c.leastRollback) << name;
    EXPECT_LE(d.host->line().rollback, c.mostRollback) << name;
    d.ExpectAlike(name);
  }
}

}  // namespace
}  // namespace vorlix::net

namespace vorlix::net {
namespace {

// The Inputs one end sends, as the line carries them: which keys each carried and what it promised.
class InputsSeen : public Transport {
 public:
  explicit InputsSeen(Transport& inner) : inner_(inner) {}
  void Send(const std::vector<uint8_t>& bytes) override { inner_.Send(bytes); }
  void SendUnreliable(const std::vector<uint8_t>& bytes) override {
    std::string why;
    if (const auto m = Decode(bytes.data(), bytes.size(), why); m && std::holds_alternative<Inputs>(*m)) {
      const Inputs& in = std::get<Inputs>(*m);
      sent.push_back(in);
      for (size_t i = 0; i < in.keys.size(); ++i) times[in.first + static_cast<uint32_t>(i)] = in.keys[i].time;
    }
    inner_.SendUnreliable(bytes);
  }
  std::optional<TransportEvent> Poll() override { return inner_.Poll(); }
  void Close(CloseReason why) override { inner_.Close(why); }
  std::vector<Inputs> sent;
  std::map<uint32_t, uint32_t> times;  // each key's time, by its number

 private:
  Transport& inner_;
};

TEST(NetRollback, KeysPiledUpBehindACutLineNeverLetADatagramPromiseKeysItLeftOut) {
  // The line is cut for a second while the guest's player changes keys fifty times: more than one
  // datagram carries. Each datagram's horizon stops at the first key it left out.
  Line line({30, 10, 0, 9});
  InputsSeen guestEnd(line.b());
  SessionOptions h;
  h.host = true;
  h.version = "0.99";
  h.clockReading = 77;
  h.builtIns = 7;
  SessionOptions j = h;
  j.host = false;
  Game hostGame, guestGame;
  std::ostringstream hostLog, guestLog;
  Session host(hostGame, line.a(), h, hostLog), guest(guestGame, guestEnd, j, guestLog);
  int64_t now = 0;
  const auto run = [&](int64_t until, const std::function<void()>& each = [] {}) {
    for (; now <= until; now += 5) {
      line.SetNow(now);
      host.Step(now);
      guest.Step(now);
      each();
    }
  };
  run(1000);
  ASSERT_TRUE(host.playing() && guest.playing());
  line.cut = true;
  int changes = 0;
  run(2000, [&] {
    if (now % 20 == 0 && changes < 50) guest.Key(vk::Space, ++changes % 2 == 1, now);
  });
  line.cut = false;
  run(4000);
  ASSERT_EQ(changes, 50);
  EXPECT_EQ(guest.keysSent(), 50u);
  EXPECT_EQ(host.keysHeard(), 50u) << "every key came once the line was back";
  size_t full = 0;
  for (const Inputs& in : guestEnd.sent) {
    const uint32_t next = in.first + static_cast<uint32_t>(in.keys.size());
    if (next >= guest.keysSent()) continue;
    ++full;
    ASSERT_TRUE(guestEnd.times.count(next));
    EXPECT_LE(in.horizon, guestEnd.times[next]) << "a datagram of keys " << in.first << " to " << next - 1
                                                << " promised past key " << next;
  }
  EXPECT_GT(full, 10u) << "datagrams that could not carry every key waiting";
  EXPECT_EQ(hostLog.str(), "");
  run(5000);
  EXPECT_EQ(host.apartAt(), -1);
  EXPECT_GE(host.lastAgreed(), 4000) << "both games compared their seconds and agreed";
}

}  // namespace
}  // namespace vorlix::net
