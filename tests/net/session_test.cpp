// Sessions over the in-memory link: the greeting and start, two games in lockstep, the round trip,
// hashes that catch two games going apart, a peer that leaves or falls silent, and the table of
// everything an untrusted peer may send wrong.
#include <gtest/gtest.h>

#include <sstream>

#include "net_pair.h"
#include "script_runner.h"
#include "state_json.h"

namespace vorlix::net {
namespace {

using testing::Pair;

// Each log entry ends in one newline, so this counts the entries written.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The guest's clockBase must equal the host's clock reading, which shows the start message carried
// it across.
TEST(NetSession, BothGamesStartFromTheHostsClockAndPlayAlike) {
  Pair p;
  p.Connect();
  ASSERT_EQ(p.host->phase(), Session::Phase::Playing);
  ASSERT_EQ(p.guest->phase(), Session::Phase::Playing);
  EXPECT_EQ(p.guestGame.clockBase, 1234567);
  EXPECT_EQ(p.host->side(), Side::Left);
  EXPECT_EQ(p.guest->side(), Side::Right);
  // Menu to WALL with the guest's Right (the right player's key), speed 1, start with Space.
  const auto tap = [&](Session& s, int vk, int64_t hold) {
    s.Key(static_cast<int16_t>(vk), true, p.now);
    p.Run(p.now + hold);
    s.Key(static_cast<int16_t>(vk), false, p.now);
    p.Run(p.now + 200);
  };
  tap(*p.guest, vk::Right, 100);
  for (int i = 0; i < 5; ++i) tap(*p.host, vk::Down, 100);  // the host's Down is X: the cursor goes down
  tap(*p.guest, vk::A, 100);                                 // the guest's A is Left: speed one step down
  tap(*p.host, vk::Space, 100);
  p.Run(p.now + 1000);
  EXPECT_EQ(p.hostGame.s.optValue[1], kModeWall);
  EXPECT_EQ(p.hostGame.s.gameState, 0);
  EXPECT_FALSE(p.hostGame.win.panel(kTitl).visible) << "the game has started";
  // Both players move; then the host gives up with P, which is its T.
  tap(*p.host, vk::Up, 60);
  tap(*p.guest, vk::W, 60);
  tap(*p.host, vk::P, 60);
  p.Run(p.now + 1000);
  EXPECT_EQ(p.hostGame.s.gameState, 99);
  EXPECT_EQ(p.hostGame.s.score[1], 1) << "the right player won: the left one gave up";
  // Equal processed times show that both schedulers stopped at the same game time before the
  // states are compared.
  EXPECT_EQ(p.host->scheduler()->processed(), p.guest->scheduler()->processed());
  EXPECT_EQ(StateJson(p.hostGame), StateJson(p.guestGame));
  EXPECT_EQ(p.host->apartAt(), -1);
  EXPECT_EQ(p.hostLog.str(), "");
  EXPECT_EQ(p.guestLog.str(), "");
  EXPECT_GE(p.host->roundTrip(), 0);
  EXPECT_EQ(p.host->Status().rfind("network: ", 0), 0u) << p.host->Status();
}

TEST(NetSession, TheHostsSideDecidesWhoPlaysWhichWell) {
  // The host takes the right side, so the guest gets the left.
  Pair p(100, Side::Right);
  p.Connect();
  EXPECT_EQ(p.host->side(), Side::Right);
  EXPECT_EQ(p.guest->side(), Side::Left);
  p.host->Key(vk::W, true, 0);
  p.Run(200);
  // The host pressed W, but the guest's game records Up, so the key was mapped for the host's side
  // before it crossed.
  EXPECT_EQ(p.guestGame.s.keyState[vk::Up], 1) << "the host's W is the right player's Up";
}

TEST(NetSession, ClocksThatStartApartDrawTogether) {
  Pair p;
  p.guestOffset = -80;  // the guest's clock starts 80 ms behind
  p.Connect();
  p.Run(20000);
  const int64_t waitedLate = p.host->scheduler()->waitedTicks();
  p.Run(40000);
  // The wait count taken at 20 s must not grow by 40 s, which shows that any waiting happened only
  // while the clocks were still apart.
  EXPECT_EQ(p.host->scheduler()->waitedTicks(), waitedLate) << "no more waiting once the clocks agree";
  EXPECT_LE(std::abs(p.host->scheduler()->clock() - p.guest->scheduler()->clock()), 10);
  EXPECT_EQ(p.host->apartAt(), -1);
}

TEST(NetSession, GamesThatGoApartStopBothAndEachWritesItsSession) {
  Pair p;
  p.Connect();
  p.host->Key(vk::Space, true, 0);
  p.Run(300);
  p.host->Key(vk::Space, false, p.now);
  p.Run(2500);
  // Flipping one cell in the guest's game alone makes the two states differ without either session
  // seeing a key.
  p.guestGame.s.board[7][1] ^= 1;  // something only one machine sees
  p.Run(4000);
  EXPECT_EQ(p.host->phase(), Session::Phase::Apart);
  EXPECT_EQ(p.guest->phase(), Session::Phase::Apart);
  // The change made at 2500 ms is first caught by the whole-second comparison at 3000, so both
  // report 3000 and the last agreement stays at 2000.
  EXPECT_EQ(p.host->apartAt(), 3000);
  EXPECT_EQ(p.guest->apartAt(), 3000);
  EXPECT_EQ(p.hostLog.str(), "vorlix: the two games went apart at 3000 ms; they differ in: board\n");
  EXPECT_EQ(p.guestLog.str(), "vorlix: the two games went apart at 3000 ms; they differ in: board\n");
  EXPECT_EQ(p.host->lastAgreed(), 2000);
  EXPECT_EQ(p.guest->apartParts(), "board");
  EXPECT_EQ(p.host->Status(), "the two games went apart at 3000 ms");
  const int64_t stoppedAt = p.host->scheduler()->processed();
  p.Run(5000);
  // After Apart, further steps must leave the processed time where it stopped.
  EXPECT_EQ(p.host->scheduler()->processed(), stoppedAt) << "the game stands still";
  // The host's session replays in the script runner to the state its game stopped in.
  std::istringstream in(p.host->SessionScript());
  std::ostringstream out, err;
  ASSERT_EQ(RunScript(in, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), StateJson(p.hostGame) + "\n");
}

TEST(NetSession, APeerThatLeavesOrFallsSilentLeavesALocalGame) {
  // The same checks run twice: once with the guest leaving politely, once with the guest going
  // silent.
  for (const bool silent : {false, true}) {
    Pair p;
    p.Connect();
    p.guest->Key(vk::Left, true, 0);
    p.Run(500);
    ASSERT_EQ(p.hostGame.s.keyState[vk::Left], 1);
    if (silent) {
      // The guest stops stepping: nothing more reaches the host.
      for (int64_t t = 505; t <= 6000; t += 5) p.host->Step(t);
      p.now = 6000;
    } else {
      p.guest->Leave();
      p.Run(600);
    }
    EXPECT_EQ(p.host->phase(), Session::Phase::PeerLeft) << silent;
    EXPECT_EQ(p.host->Status(), "peer left");
    // Losing the peer must release the key the peer was holding, or Left would stay pressed in the
    // local game.
    EXPECT_EQ(p.hostGame.s.keyState[vk::Left], 0) << "the peer's key is released";
    EXPECT_EQ(Lines(p.hostLog.str()), 1) << p.hostLog.str();
    EXPECT_NE(p.hostLog.str().find(silent ? "nothing heard from the other player for 5 s" : "the other player left"),
              std::string::npos);
    const int64_t before = p.host->scheduler()->processed();
    // One more second of steps must advance the game by more than 900 ms, so it no longer waits
    // for the peer.
    for (int64_t t = p.now + 5; t <= p.now + 1000; t += 5) p.host->Step(t);
    EXPECT_GT(p.host->scheduler()->processed(), before + 900) << "the game goes on";
    p.host->Key(vk::Left, true, p.now + 1000);
    p.host->Step(p.now + 1005);
    EXPECT_EQ(p.hostGame.s.keyState[vk::Left], 1) << "the keyboard steers the right player too";
  }
}

TEST(NetSession, ALineAliveWithoutKeysIsWaitedOnForTheSilenceTimeOnly) {
  Pair p;
  p.Connect();
  p.Run(1000);
  // While the host's end is muffled, the assertions expect the host to stay Playing but to run no
  // further than its window past where it stood.
  p.hostEnd.muffled = true;
  const int64_t waitedFrom = p.host->scheduler()->processed();
  p.Run(p.now + 4000);
  EXPECT_EQ(p.host->phase(), Session::Phase::Playing) << "signs of life keep the peer a while: " << p.hostLog.str();
  EXPECT_LE(p.host->scheduler()->processed(), waitedFrom + kDefaultWindow + 200)
      << "without the peer's horizon the game runs no further than its window";
  EXPECT_EQ(p.host->Status(), "network: no keys from the other player for 4 s");
  p.hostEnd.muffled = false;
  p.Run(p.now + 1000);
  EXPECT_EQ(p.host->phase(), Session::Phase::Playing);
  // Once unmuffled, the held messages must carry the game more than 4000 ms past where it stalled.
  EXPECT_GT(p.host->scheduler()->processed(), waitedFrom + 4000) << "the held-up messages let the game catch up";
  EXPECT_EQ(p.host->Status().rfind("network: ", 0), 0u);
  EXPECT_EQ(p.host->Status().find("no keys"), std::string::npos) << p.host->Status();
  EXPECT_EQ(StateJson(p.hostGame), StateJson(p.guestGame));
  EXPECT_EQ(p.hostLog.str(), "");

  // The second muffle goes on, and the silence limit falls between 4900 and 5100 ms: Playing
  // before that, PeerLeft after it.
  p.hostEnd.muffled = true;
  p.Run(p.now + 4900);
  EXPECT_EQ(p.host->phase(), Session::Phase::Playing);
  p.Run(p.now + 200);
  EXPECT_EQ(p.host->phase(), Session::Phase::PeerLeft);
  EXPECT_EQ(p.hostLog.str(), "vorlix: no keys from the other player for 5 s; the game goes on here\n");
  EXPECT_EQ(p.host->Status(), "peer left: it sent no keys");
}

TEST(NetSession, APeerThatAnswersPingsButSendsNoKeysIsTakenAsSilent) {
  // Alone at once, or (met online) the game stands waiting for the player to come back.
  const struct {
    int64_t rejoin;
    Session::Phase phase;
    const char* line;
    const char* status;
  } cases[] = {
      {0, Session::Phase::PeerLeft, "vorlix: no keys from the other player for 5 s; the game goes on here\n",
       "peer left: it sent no keys"},
      {30000, Session::Phase::Away,
       "vorlix: no keys from the other player for 5 s; waiting 30 s for it to come back\n",
       "the other player sent no keys: waiting for it to come back"},
  };
  for (const auto& c : cases) {
    // The last argument is the rejoin time: 0 makes the host go on alone at once, and 30000 makes
    // it wait in Away.
    Pair p(100, Side::Left, "0.99", 7, c.rejoin);
    p.Connect();
    p.Run(2000);
    ASSERT_GE(p.host->roundTrip(), 0);
    // From here the guest still answers pings but sends no keys, so only the key silence can end
    // the session.
    p.guestEnd.withheld = true;
    p.Run(p.now + 2500);
    EXPECT_EQ(p.host->phase(), Session::Phase::Playing) << c.rejoin;
    EXPECT_EQ(p.host->Status(), "network: no keys from the other player for 2 s") << "not the round trip of the pings";
    p.Run(p.now + 2400);
    EXPECT_EQ(p.host->phase(), Session::Phase::Playing) << c.rejoin;
    p.Run(p.now + 200);
    // 2500 + 2400 ms keeps the host under the 5 s limit, and the next 200 ms crosses it.
    EXPECT_EQ(p.host->phase(), c.phase) << c.rejoin;
    EXPECT_EQ(p.hostLog.str(), c.line);
    EXPECT_EQ(p.host->Status(), c.status);
    EXPECT_TRUE(p.host->keyless());
  }
}

TEST(NetSession, VersionsThatDifferAreRefusedOnBothEnds) {
  Pair p(100, Side::Left, "0.98");
  p.Connect();
  // One more step lets each end handle the other's greeting and refuse it.
  p.Step(5);
  // Both sides report the same protocol number, so only the version string differs and that alone
  // is enough for refusal.
  const std::string protocol = "(protocol " + std::to_string(kProtocol) + ")";
  EXPECT_EQ(p.hostLog.str(),
            "vorlix: refused memory:b: it runs vorlix 0.98 " + protocol + ", this is vorlix 0.99 " + protocol + "\n");
  EXPECT_EQ(p.guestLog.str(),
            "vorlix: refused memory:a: it runs vorlix 0.99 " + protocol + ", this is vorlix 0.98 " + protocol + "\n");
  EXPECT_EQ(p.host->phase(), Session::Phase::Waiting) << "the host waits for another player";
  EXPECT_EQ(p.guest->phase(), Session::Phase::Refused);
}

TEST(NetSession, BuildsWithOtherPicturesOrTablesAreRefusedAtTheGreeting) {
  // The guest is given a different built-ins value while the version still matches; the host
  // refuses it but keeps waiting for another player.
  Pair p(100, Side::Left, "0.99", 8);
  p.Connect();
  p.Step(5);
  EXPECT_EQ(p.hostLog.str(),
            "vorlix: refused memory:b: it is another build of vorlix 0.99, whose built-in pictures or tables differ "
            "from this one's\n");
  EXPECT_EQ(p.host->phase(), Session::Phase::Waiting);
  EXPECT_EQ(p.guest->phase(), Session::Phase::Refused);
}

TEST(NetSession, AConnectionThatNeverGreetsIsDroppedAfterThreeSeconds) {
  MemoryLink link;
  std::ostringstream log;
  Game idle;
  SessionOptions o;
  o.version = "0.99";
  Session host(idle, link.a(), o, log);
  // The caller keeps the line busy with bytes of the connection's own, but never greets.
  for (int64_t t = 0; t <= 2990; t += 10) host.Step(t);
  EXPECT_EQ(log.str(), "");
  // The 3 s greeting limit passes between the 2990 ms already stepped and 3100, and the log must
  // show it only then.
  for (int64_t t = 3000; t <= 3100; t += 10) host.Step(t);
  EXPECT_EQ(log.str(), "vorlix: refused memory:b: no greeting within 3 s\n");
  EXPECT_EQ(host.phase(), Session::Phase::Waiting) << "the host waits for another player";
  bool closed = false;
  while (auto e = link.b().Poll()) closed = closed || e->kind == TransportEvent::Kind::Closed;
  EXPECT_TRUE(closed);
}

// A host whose guest the test plays by hand, byte by byte.
// Inputs of the guest: its clock, its horizon, keys numbered from `first`.
std::vector<uint8_t> In(uint32_t clock, uint32_t horizon, std::vector<Key> keys, uint32_t first = 0) {
  // The third field is the count of this end's keys acknowledged, 0 here; the test with 5 shows
  // that a count beyond the keys sent is rejected.
  return Encode(Inputs{clock, horizon, 0, first, Session::kNoSeen, std::move(keys)});
}

// Each SetUp builds a new game, link and host, sends a greeting and steps once, so the host is
// already Playing when a case begins.
struct Forged : ::testing::Test {
  std::unique_ptr<Game> game;
  std::unique_ptr<MemoryLink> fresh;
  std::ostringstream log;
  std::unique_ptr<Session> host;
  void SetUp() override {
    SessionOptions o;
    o.version = "0.99";
    o.clockReading = 5;
    // The old session holds references to the old game and link, so it is destroyed before they
    // are replaced.
    host.reset();
    game = std::make_unique<Game>();
    fresh = std::make_unique<MemoryLink>();
    host = std::make_unique<Session>(*game, fresh->a(), o, log);
    Send(Encode(Hello{kProtocol, "0.99"}));
    host->Step(0);
  }
  void Send(const std::vector<uint8_t>& bytes) { fresh->b().Send(bytes); }
  void Send(const Message& m) { Send(Encode(m)); }
};

TEST_F(Forged, EveryBrokenRuleEndsTheConnectionWithOneLineAndTheGameGoesOn) {
  // Each case gives the messages to send and a fragment the single log line must contain; the
  // times are set against the host having stepped to 400 ms.
  const struct {
    const char* name;
    std::vector<std::vector<uint8_t>> messages;
    const char* line;
  } cases[] = {
      {"malformed", {{8, 1, 2}}, "the other game sent an inputs message of 3 bytes, shorter than its head"},
      {"unknown type", {{42}}, "the other game sent a message of unknown type 42"},
      {"key code 300", {In(400, 600, {{600, 300, 1}})}, "the other game sent key code 300, beyond 255"},
      {"a time far in the past", {In(400, 900, {}), In(400, 900, {{150, 65, 1}})},
       "the other game sent a key at 150 ms, before the 900 ms it had already reached"},
      {"a time far in the future", {In(400, 3600000, {{3600000, 65, 1}})},
       "the other game sent a key at 3600000 ms, too far ahead"},
      {"a clock far ahead", {In(90000, 90000, {})}, "a clock at 90000 ms, too far ahead"},
      {"a horizon far ahead", {In(400, 90000, {})}, "a horizon at 90000 ms, too far ahead"},
      {"keys out of order", {In(400, 700, {{700, 65, 1}}), In(400, 700, {{650, 68, 1}}, 1)}, "a key at 650 ms"},
      {"keys after a gap", {In(400, 500, {{450, 65, 1}}, 3)}, "key number 3 while key number 0 had not come"},
      {"an acknowledgement of keys never sent", {Encode(Inputs{400, 500, 5, 0, 0, {}})},
       "an acknowledgement of 5 keys, more than the 0 sent"},
      {"a hash that is not on a second", {Encode(Hash{1500, 1})}, "a hash for 1500 ms, not a whole second"},
      {"a second greeting", {Encode(Hello{kProtocol, "0.99"})}, "the other game sent a second greeting"},
      {"a start from the guest", {Encode(Start{1, 100, Side::Left})}, "the other game sent a second start"},
      {"a pong for no ping", {Encode(Pong{123456})}, "an answer to a ping never sent"},
      {"a flood", std::vector<std::vector<uint8_t>>(2500, In(400, 500, {})),
       "the other game sent more than 2000 messages in a second"},
  };
  for (const auto& c : cases) {
    // SetUp runs again for every case, so each forged message meets a new session with a clean
    // log.
    SetUp();
    ASSERT_EQ(host->phase(), Session::Phase::Playing) << c.name;
    host->Step(400);
    // Draining what the host sent during setup means the search for Closed below sees only what
    // followed the forged messages.
    while (fresh->b().Poll()) {
    }
    for (const auto& m : c.messages) Send(m);
    host->Step(410);
    EXPECT_EQ(host->phase(), Session::Phase::PeerLeft) << c.name;
    EXPECT_EQ(log.str().rfind("vorlix: the connection is closed: the other game sent ", 0), 0u) << c.name;
    EXPECT_EQ(Lines(log.str()), 1) << c.name << ": " << log.str();
    EXPECT_NE(log.str().find(c.line), std::string::npos) << c.name << ": " << log.str();
    // The connection is closed from this end, and the game runs on alone.
    bool closed = false;
    while (auto e = fresh->b().Poll()) closed = closed || e->kind == TransportEvent::Kind::Closed;
    EXPECT_TRUE(closed) << c.name;
    // The game runs on alone to the clock, with processed reaching exactly 3000 ms, and no second
    // log line appears.
    for (int64_t t = 415; t <= 3000; t += 5) host->Step(t);
    EXPECT_EQ(host->scheduler()->processed(), 3000) << c.name;
    EXPECT_EQ(Lines(log.str()), 1) << c.name;
    // The log is cleared so the next case's single-line check starts from nothing.
    log.str("");
  }
}

TEST(NetSession, AMessageBeforeTheGreetingIsRefusedAndTheHostWaitsOn) {
  MemoryLink other;
  std::ostringstream otherLog;
  Game idle;
  SessionOptions o;
  o.version = "0.99";
  Session waiting(idle, other.a(), o, otherLog);
  // An Inputs message arrives before any greeting, which is out of turn.
  other.b().Send(Encode(Inputs{100, 100, 0, 0, Session::kNoSeen, {}}));
  waiting.Step(0);
  EXPECT_EQ(otherLog.str(), "vorlix: refused memory:b: a message out of turn before the game began\n");
  EXPECT_EQ(waiting.phase(), Session::Phase::Waiting);
  // No scheduler exists while waiting, because no game was started.
  EXPECT_FALSE(waiting.scheduler());
}

}  // namespace
}  // namespace vorlix::net

namespace vorlix::net {
namespace {

TEST_F(Forged, APeerThatOnlyPingsIsLetGoAfterTheSilenceTime) {
  // Pings every 500 ms up to 5000 keep the host Playing, because the silence limit counts key
  // silence, not ping silence.
  for (int64_t t = 500; t <= 5000; t += 500) {
    Send(Ping{static_cast<uint32_t>(t)});
    host->Step(t);
    // The host's answers to the pings are drained so they do not pile up on the test's end.
    while (fresh->b().Poll()) {
    }
  }
  EXPECT_EQ(host->phase(), Session::Phase::Playing);
  // By 5100 ms the 5 s without keys, counted from the start at 0, has passed, so this ping no
  // longer keeps the peer.
  Send(Ping{5100});
  host->Step(5100);
  EXPECT_EQ(host->phase(), Session::Phase::PeerLeft);
  EXPECT_EQ(log.str(), "vorlix: no keys from the other player for 5 s; the game goes on here\n");
  for (int64_t t = 5110; t <= 6000; t += 10) host->Step(t);
  EXPECT_EQ(host->scheduler()->processed(), 6000) << "the game runs on alone";
}

TEST_F(Forged, ABacklogThisHostLetGrowIsNotBlamedOnThePeer) {
  // Thirty seconds of an honest peer's messages, inputs every 10 ms and a ping every second,
  // reach a host that did not read them while they came.
  for (uint32_t t = 10; t <= 30000; t += 10) {
    // Clock and horizon equal the send time, and no keys are included, as an honest peer would
    // send while idle.
    Send(In(t, t, {}));
    if (t % 1000 == 0) Send(Ping{t});
  }
  // A single step reads all 3030 queued messages, more than the 2000-per-second flood limit, yet
  // the host must not blame the peer.
  host->Step(30000);
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(host->phase(), Session::Phase::Playing);
  // Up to the clock, less the millisecond in which a key of this machine may still act.
  EXPECT_EQ(host->scheduler()->processed(), 30000 - 1);
}

}  // namespace
}  // namespace vorlix::net
