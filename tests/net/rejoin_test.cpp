// Games taken up where they stand, over the in-memory link: a player whose line drops and who comes
// back as a new game, a game nobody comes back to, watchers who follow the settled keys, and what an
// untrusted caller may send wrong in either.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "key_codes.h"
#include "script_runner.h"
#include "session.h"
#include "state_json.h"

namespace vorlix::net {
namespace {

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

SessionOptions Options(bool host, bool watch = false) {
  SessionOptions o;
  o.host = host;
  o.watch = watch;
  o.version = "0.99";
  o.builtIns = 7;
  o.clockReading = 1234567;
  o.delay = 0;
  o.rejoin = 30000;
  // Watchers hear of every step, so that a frozen clock shows them the very state the players see.
  o.watchEvery = 0;
  return o;
}

// One end of a game: its own game, its log, its session; stepped only while `on`.
struct End {
  End(Transport& t, SessionOptions o) : session(std::make_unique<Session>(game, t, o, log)) {}
  Game game;
  std::ostringstream log;
  std::unique_ptr<Session> session;
  bool on = true;
};

// A host, its guest, and whoever else joins, all on one clock.
struct Table : ::testing::Test {
  std::unique_ptr<MemoryLink> first, second, view;
  std::unique_ptr<End> host, guest, back, watcher;
  int64_t now = 0;
  void SetUp() override {
    back.reset();
    watcher.reset();
    first = std::make_unique<MemoryLink>();
    second = std::make_unique<MemoryLink>();
    view = std::make_unique<MemoryLink>();
    host = std::make_unique<End>(first->a(), Options(true));
    guest = std::make_unique<End>(first->b(), Options(false));
  }
  void Step() {
    for (End* e : {host.get(), guest.get(), back.get(), watcher.get()})
      if (e && e->on) e->session->Step(now);
  }
  void Run(int64_t until) {
    for (now += 5; now <= until; now += 5) Step();
    now = until;
  }
  void Tap(End& e, int vk, int64_t hold = 60) {
    e.session->Key(static_cast<int16_t>(vk), true, now);
    Run(now + hold);
    e.session->Key(static_cast<int16_t>(vk), false, now);
    Run(now + 200);
  }
  // From the menu to a game of WALL (the guest's Right picks the mode, five Downs of the host's
  // reach the start line), started with Space.
  void StartWall() {
    Run(20);
    ASSERT_TRUE(host->session->playing() && guest->session->playing());
    Tap(*guest, vk::Right, 100);
    for (int i = 0; i < 5; ++i) Tap(*host, vk::Down, 100);
    Tap(*host, vk::Space, 100);
    Run(now + 1000);
    ASSERT_EQ(host->game.s.optValue[1], kModeWall);
    ASSERT_FALSE(host->game.win.panel(kTitl).visible) << "the game has started";
  }
  // Steps until the host stops to wait for its peer, about five seconds after it last heard from
  // it; the time it stopped.
  int64_t RunUntilAway() {
    for (int i = 0; i < 2000 && host->session->phase() != Session::Phase::Away; ++i) {
      now += 5;
      Step();
    }
    EXPECT_EQ(host->session->phase(), Session::Phase::Away);
    return now;
  }
  // Freezes every clock at `now` until what is settled has reached everyone.
  void Settle() {
    for (int i = 0; i < 20; ++i) Step();
  }
};

// The session a game wrote down, replayed from its start by the script runner.
std::string Replayed(const Session& s) {
  std::istringstream in(s.SessionScript());
  std::ostringstream out, err;
  EXPECT_EQ(RunScript(in, out, err), 0) << err.str();
  return out.str();
}

TEST_F(Table, APlayerWhoseLineDropsComesBackAsANewGameAndBothPlayOn) {
  StartWall();
  Tap(*host, vk::Up);
  guest->session->Key(vk::Left, true, now);  // held as the line drops
  Run(now + 100);
  ASSERT_EQ(host->game.s.keyState[vk::Left], 1);
  guest->on = false;
  const int64_t awayAt = RunUntilAway();
  EXPECT_NE(host->log.str().find("nothing heard from the other player for 5 s; waiting 30 s for it to come back"),
            std::string::npos)
      << host->log.str();
  EXPECT_EQ(host->session->Status(), "the other player's line dropped: waiting for it to come back");
  const int64_t stood = host->session->scheduler()->processed();
  const std::string standing = StateJson(host->game);
  Run(now + 10000);
  EXPECT_EQ(host->session->scheduler()->processed(), stood) << "the game stands while it waits";
  EXPECT_EQ(StateJson(host->game), standing);
  EXPECT_EQ(host->session->AwayLeft(now), 30000 - (now - awayAt));

  // The player comes back as a new game, by a new connection.
  host->session->Reconnect(second->a());
  back = std::make_unique<End>(second->b(), Options(false));
  Run(now + 20);
  ASSERT_EQ(back->session->phase(), Session::Phase::Playing);
  ASSERT_EQ(host->session->phase(), Session::Phase::Playing);
  EXPECT_EQ(back->session->side(), Side::Right);
  EXPECT_EQ(back->game.clockBase, 1234567);
  EXPECT_EQ(back->game.s.keyState[vk::Left], 0) << "what the dropped game held is let go";
  EXPECT_EQ(host->game.s.keyState[vk::Left], 0);
  EXPECT_EQ(StateJson(back->game), StateJson(host->game)) << "both stand where the host's game stood";
  EXPECT_NE(host->log.str().find("took up the game at " + std::to_string(stood) + " ms"), std::string::npos)
      << host->log.str();

  // Both play on: each moves its hole, then the left player gives up.
  Tap(*back, vk::W);   // the right player's Up
  Tap(*host, vk::Up);  // the left player's
  Run(now + 2500);
  Tap(*host, vk::T);
  Run(now + 1000);
  Settle();
  EXPECT_EQ(host->game.s.gameState, 99);
  EXPECT_EQ(host->game.s.score[1], 1) << "the right player won: the left one gave up";
  EXPECT_EQ(StateJson(back->game), StateJson(host->game));
  EXPECT_EQ(host->session->apartAt(), -1);
  EXPECT_GT(host->session->lastAgreed(), stood) << "the two games compared seconds after the take-up";
  // Written down by either end, the whole game from its start replays to the same state.
  EXPECT_EQ(Replayed(*back->session), StateJson(back->game) + "\n");
  EXPECT_EQ(Replayed(*host->session), StateJson(host->game) + "\n");
}

TEST_F(Table, AGameNobodyComesBackToGoesOnAloneFromWhereItStood) {
  // Nobody comes within the thirty seconds; or the game is told at once that nobody will (the
  // other game kept the room).
  for (const bool told : {false, true}) {
    SetUp();
    now = 0;
    StartWall();
    guest->on = false;
    const int64_t awayAt = RunUntilAway();
    const int64_t stood = host->session->scheduler()->processed();
    if (told) {
      Run(awayAt + 2000);
      host->session->StopWaiting(now);
      EXPECT_NE(host->log.str().find("the other player will not come back; the game goes on here"), std::string::npos);
    } else {
      Run(awayAt + 30000);
      EXPECT_EQ(host->session->phase(), Session::Phase::Away) << "thirty seconds are waited";
      Run(now + 5);
      EXPECT_NE(host->log.str().find("the other player did not come back within 30 s; the game goes on here"),
                std::string::npos);
    }
    EXPECT_EQ(host->session->phase(), Session::Phase::PeerLeft) << told;
    const int64_t from = host->session->scheduler()->processed();
    EXPECT_LE(from - stood, 5) << "the clock runs on from where it stood, not from where it would be";
    Run(now + 1000);
    EXPECT_GT(host->session->scheduler()->processed(), from + 900) << told;
    host->session->Key(vk::Left, true, now);
    Run(now + 20);
    EXPECT_EQ(host->game.s.keyState[vk::Left], 1) << "this keyboard plays both";
  }
}

TEST_F(Table, CallersWhoCannotTakeUpTheGameAreRefusedAndTheGameWaitsOn) {
  const struct {
    const char* name;
    SessionOptions caller;
    const char* line;
  } cases[] = {
      {"another version", [] { auto o = Options(false); o.version = "0.98"; return o; }(), "it runs vorlix 0.98"},
      {"another build", [] { auto o = Options(false); o.builtIns = 8; return o; }(), "another build"},
      {"a watcher by the player's door", Options(false, true), "a watcher's greeting on a player's connection"},
  };
  StartWall();
  guest->on = false;
  Run(now + 5200);
  ASSERT_EQ(host->session->phase(), Session::Phase::Away);
  for (const auto& c : cases) {
    MemoryLink line;
    host->session->Reconnect(line.a());
    back = std::make_unique<End>(line.b(), c.caller);
    host->log.str("");
    Run(now + 50);
    EXPECT_EQ(host->session->phase(), Session::Phase::Away) << c.name;
    EXPECT_EQ(Lines(host->log.str()), 1) << c.name << ": " << host->log.str();
    EXPECT_NE(host->log.str().find(c.line), std::string::npos) << c.name << ": " << host->log.str();
    EXPECT_FALSE(back->session->playing()) << c.name;
    back.reset();
  }
  // The right caller still takes the game up.
  host->session->Reconnect(second->a());
  back = std::make_unique<End>(second->b(), Options(false));
  Run(now + 50);
  EXPECT_EQ(back->session->phase(), Session::Phase::Playing);
  EXPECT_EQ(StateJson(back->game), StateJson(host->game));
}

TEST_F(Table, AWatcherFollowsTheGameThroughADropAndItsKeysDoNothing) {
  StartWall();
  Tap(*host, vk::Up);
  // Comes in the middle of the game.
  ASSERT_TRUE(host->session->AddWatcher(view->a()));
  watcher = std::make_unique<End>(view->b(), Options(false, true));
  Run(now + 300);
  ASSERT_EQ(watcher->session->phase(), Session::Phase::Playing);
  EXPECT_EQ(watcher->session->Status().rfind("watching", 0), 0u) << watcher->session->Status();
  EXPECT_FALSE(watcher->session->scheduler()) << "a watcher plays no side";
  watcher->session->Key(vk::Up, true, now);
  watcher->session->Key(vk::T, true, now);
  Tap(*guest, vk::W);
  Settle();
  EXPECT_EQ(StateJson(watcher->game), StateJson(host->game));
  EXPECT_EQ(watcher->game.s.keyState[vk::T], 0) << "the watcher's T gave nobody up";

  // The guest's line drops: the watcher sees the game stand, then go on with the player back.
  guest->on = false;
  Run(now + 5200);
  ASSERT_EQ(host->session->phase(), Session::Phase::Away);
  host->session->Reconnect(second->a());
  back = std::make_unique<End>(second->b(), Options(false));
  Run(now + 500);
  Tap(*back, vk::P);  // the right player gives up
  Run(now + 1000);
  Settle();
  EXPECT_EQ(host->game.s.score[0], 1);
  EXPECT_EQ(StateJson(watcher->game), StateJson(host->game));
  EXPECT_EQ(host->session->watchers(), 1u);
  EXPECT_EQ(watcher->log.str(), "");
  // The players leave: the watcher is told the game has ended.
  host->session->Leave();
  Run(now + 100);
  EXPECT_EQ(watcher->session->phase(), Session::Phase::PeerLeft);
  EXPECT_EQ(watcher->session->Status(), "the game watched has ended");
}

TEST_F(Table, AWatcherStaysForMinutesOfPlayAndItsRecordingReplaysToTheHostsGame) {
  // Served a few times a second, as a watcher is outside the tests.
  SessionOptions o = Options(true);
  o.watchEvery = 50;
  host = std::make_unique<End>(first->a(), o);
  StartWall();
  ASSERT_TRUE(host->session->AddWatcher(view->a()));
  watcher = std::make_unique<End>(view->b(), Options(false, true));
  // Each game as it stood at each whole second.
  std::map<int64_t, std::string> hosts, watched;
  host->session->onSecond = [&](int64_t at) { hosts[at] = StateJson(host->game); };
  watcher->session->onSecond = [&](int64_t at) { watched[at] = StateJson(watcher->game); };
  // Three minutes of play: a key of each player every twenty seconds, a new game on the result.
  for (int i = 0; i < 9; ++i) {
    Tap(*host, i % 3 ? vk::Up : vk::Space);
    Tap(*guest, vk::W);
    Run(now + 20000 - 520);
    ASSERT_EQ(watcher->session->phase(), Session::Phase::Playing) << "at " << now << " ms: " << watcher->log.str();
  }
  ASSERT_GE(now, 180000);
  EXPECT_EQ(watcher->log.str(), "");
  EXPECT_EQ(host->log.str(), "");
  EXPECT_EQ(host->session->watchers(), 1u);
  ASSERT_FALSE(watched.empty());
  EXPECT_GE(watched.rbegin()->first, 179000) << "the watcher follows to the end";
  size_t compared = 0;
  for (const auto& [at, state] : watched) {
    if (!hosts.count(at)) continue;
    ASSERT_EQ(state, hosts[at]) << "at " << at << " ms";
    ++compared;
  }
  EXPECT_GE(compared, 170u);
  EXPECT_GT(watcher->session->applied().size(), 30u);
  // What a watcher writes down replays to what it shows.
  EXPECT_EQ(Replayed(*watcher->session), StateJson(watcher->game) + "\n");
}

TEST_F(Table, AWatcherThatBreaksTheRulesIsDroppedAndThePlayersPlayOn) {
  const struct {
    const char* name;
    std::vector<Message> sent;
    const char* line;
  } cases[] = {
      {"keys", {Hello{kProtocol, "0.99", 7, Role::Watcher}, Inputs{100, 100, 0, 0, 0, {{100, 65, 1}}}},
       "a message a watcher has no business sending"},
      {"a player's greeting", {Hello{kProtocol, "0.99", 7, Role::Player}}, "a player's greeting on a watcher's connection"},
      {"another build", {Hello{kProtocol, "0.99", 8, Role::Watcher}}, "another build"},
      {"a game of its own", {Hello{kProtocol, "0.99", 7, Role::Watcher}, Settled{5000}}, "no business sending"},
      {"a flood of pings", std::vector<Message>(150, Ping{1}), "more than 100 messages in a second"},
  };
  StartWall();
  for (const auto& c : cases) {
    MemoryLink line;
    ASSERT_TRUE(host->session->AddWatcher(line.a())) << c.name;
    host->log.str("");
    for (const Message& m : c.sent) line.b().Send(Encode(m));
    Run(now + 100);
    EXPECT_EQ(Lines(host->log.str()), 1) << c.name << ": " << host->log.str();
    EXPECT_NE(host->log.str().find("a watcher is gone: "), std::string::npos) << c.name;
    EXPECT_NE(host->log.str().find(c.line), std::string::npos) << c.name << ": " << host->log.str();
    EXPECT_EQ(host->session->watchers(), 0u) << c.name;
    EXPECT_EQ(host->session->phase(), Session::Phase::Playing) << c.name;
  }
  Tap(*guest, vk::W);
  Settle();
  EXPECT_EQ(StateJson(guest->game), StateJson(host->game));
}

TEST(NetRejoin, WhatAGameTakesUpIsCappedOverAllItsMessagesTogether) {
  // A returning player and a watcher each hear a host send the keys of a game in full messages:
  // up to the cap they are kept, one more and the caller is refused, however the keys were split.
  for (const bool watch : {false, true}) {
    MemoryLink link;
    Game game;
    std::ostringstream log;
    Session caller(game, link.b(), Options(false, watch), log);
    link.a().Send(Encode(Hello{kProtocol, "0.99", 7, Role::Player}));
    History full;
    uint32_t time = 0;
    const auto fill = [&](size_t n) {
      full.keys.clear();
      for (size_t i = 0; i < n; ++i, ++time) full.keys.push_back({time, 65, static_cast<uint8_t>(time % 2 == 0)});
    };
    for (size_t sent = 0; sent < kMaxHistory; sent += kMaxHistoryKeys) {
      fill(std::min(kMaxHistoryKeys, kMaxHistory - sent));
      link.a().Send(Encode(full));
    }
    caller.Step(0);
    EXPECT_EQ(caller.phase(), Session::Phase::Waiting) << watch << ": " << log.str();
    EXPECT_EQ(log.str(), "") << watch;
    fill(1);
    link.a().Send(Encode(full));
    caller.Step(10);
    EXPECT_EQ(caller.phase(), Session::Phase::Refused) << watch;
    EXPECT_EQ(log.str(), "vorlix: refused memory:a: a game of more than 200000 key changes to take up\n") << watch;
  }
}

TEST_F(Table, AWatcherThatNeverGreetsLosesItsPlaceAfterTheGreetingTime) {
  // Silent, or pinging without a word of greeting.
  for (const bool pings : {false, true}) {
    SetUp();
    now = 0;
    StartWall();
    MemoryLink line;
    ASSERT_TRUE(host->session->AddWatcher(line.a()));
    const int64_t from = now;
    host->log.str("");
    for (; now < from + 3000; now += 50) {
      if (pings) line.b().Send(Encode(Ping{static_cast<uint32_t>(now)}));
      Step();
    }
    EXPECT_EQ(host->session->watchers(), 1u) << pings << ": the greeting time is waited";
    EXPECT_FALSE(host->session->WatcherGone(line.a())) << pings;
    Run(now + 200);
    EXPECT_EQ(host->session->watchers(), 0u) << pings;
    EXPECT_TRUE(host->session->WatcherGone(line.a())) << pings;
    EXPECT_EQ(host->log.str(), "vorlix: a watcher is gone: no greeting\n") << pings;
    EXPECT_EQ(host->session->phase(), Session::Phase::Playing);
  }
}

}  // namespace
}  // namespace vorlix::net
