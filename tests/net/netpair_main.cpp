// vorlix-netpair: two networked games in one process, host and guest, on loopback through real
// ENet, over IPv4 or IPv6 (optionally, on IPv4, through a relay that delays, drops and reorders
// datagrams, in this process or outside it), each fed its own side's keys from a script; checks
// that both show identical states at every second, and tells how play went in figures.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "enet_transport.h"
#include "rollback.h"
#include "script_language.h"
#include "script_runner.h"
#include "session.h"
#include "state_hash.h"
#include "state_json.h"
#include "udp_relay.h"

namespace vorlix::net {
namespace {

// One key change from a side's script: `at` is the script's running total of waits when the change
// was read, on that side's game clock.
struct Press {
  int64_t at;
  int16_t code;
  bool down;
};

// `end` is the sum of every wait in the script; a side counts as done once its game has processed
// that many ms.
struct Script {
  std::vector<Press> presses;
  int64_t end = 0;
};

// The side's script, in the script language: `wait`, `down` and `up` only, times on that side's
// clock (the seed comes from the host, the state from the game).
bool ReadScript(const std::string& path, Script& s, std::string& error) {
  // An unreadable file fails at once, with the path in the error.
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  // `number` counts from 1 so that each error names the line it came from.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ": line " + std::to_string(number) + ": ";
    std::optional<input::ScriptCommand> c;
    if (!input::ParseScriptLine(line, c, error)) {
      error = where + error;
      return false;
    }
    // A line that parses without a command gives nothing to record and is skipped.
    if (!c) continue;
    using Op = input::ScriptCommand::Op;
    // Waits only move the running time; a following down or up takes that time. For example, "wait
    // 100, down, wait 50, up" gives presses at 100 and 150, and end 150.
    if (c->op == Op::Wait) {
      s.end += c->number;
    } else if (c->op == Op::Down || c->op == Op::Up) {
      s.presses.push_back({s.end, c->key, c->op == Op::Down});
    } else {
      // Any other command fails the whole read, so a side's script can never carry commands that
      // would set the seed or the state.
      error = where + "a side's script has only wait, down and up";
      return false;
    }
  }
  return true;
}

// A key change sent, and when each screen first had it acting in the game (-1: not yet).
struct Sent {
  // Real ms at which the key fell due, worked back from the game clock, not the real time it was
  // fed.
  int64_t pressed;  // real ms
  int64_t time;     // game ms it acts at
  uint32_t number;  // in the sender's count of key changes
  // Real ms from `pressed` until this game, then the other, had processed past `time`; -1 until
  // then.
  int64_t here = -1, there = -1;
};

struct Peer {
  std::string name;
  std::vector<Sent> sent;
  Script script;
  // Index of the first press not yet fed; it only moves forward, so each press goes in once.
  size_t next = 0;
  Game game;
  std::unique_ptr<EnetTransport> transport;
  std::ostringstream log;
  std::unique_ptr<Session> session;
  // Filled by the session's onSecond callback, one JSON state per game second.
  std::vector<std::string> states;  // at 1000, 2000, ... ms

  // Keys whose time has come go in at exactly their time on the game's clock.
  void Feed(int64_t now) {
    // Before play starts nothing is fed; presses stay queued and go in together once it starts.
    if (!session->playing()) return;
    // `clock` is the game-clock reading at real time `now`; presses at or before it are due.
    const int64_t clock = session->ClockAt(now);
    for (; next < script.presses.size() && script.presses[next].at <= clock; ++next) {
      const Press& p = script.presses[next];
      const uint32_t before = session->keysSent();
      // The key is stamped with the real time it fell due: if now is 5030, clock is 1030 and the
      // press is at 1000, it goes in at 5000.
      session->Key(p.code, p.down, now - (clock - p.at));
      // It acts at the clock plus the delay (lockstep's; none by default).
      if (session->keysSent() > before) sent.push_back({now - (clock - p.at), session->scheduler()->localHorizon(), before});
    }
  }
  // Marks the keys that have come to act on this machine's game and on the other's.
  void Watch(const Peer& other, int64_t now) {
    for (Sent& k : sent) {
      // The key has acted here once this game has processed up to its time.
      if (k.here < 0 && session->scheduler()->processed() >= k.time) k.here = now - k.pressed;
      // The other game must have heard more than `number` keys, so this key among them, and have
      // processed up to its time.
      if (k.there < 0 && other.session->playing() && other.session->keysHeard() > k.number &&
          other.session->scheduler()->processed() >= k.time)
        k.there = now - k.pressed;
    }
  }
  // Done needs play in progress, so a side that never connected is never done.
  bool Done() const { return session->playing() && session->scheduler()->processed() >= script.end; }
};

// Takes a copy to sort; the index is size*percent/100, clamped to the last element. With 10
// values, p50 picks index 5 and p95 index 9; an empty list gives -1.
int64_t Percentile(std::vector<int64_t> v, int percent) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(percent) / 100)];
}

// One line a side: ticks run late (more than 10 ms after they fell due) and waited, the longest
// stall, rollbacks, key to move on this screen and the other's, drift from real time, and the
// memory of the saved ticks; then the process's CPU.
void PrintFigures(const Peer& host, const Peer& guest, int64_t gameMs) {
  for (const Peer* p : {&host, &guest}) {
    const Scheduler& s = *p->session->scheduler();
    const PlayFigures& f = s.figures();
    // Percent of all ticks; 0 when no tick has run, so there is no division by zero.
    const auto share = [&](int64_t n) { return f.ticks ? 100.0 * static_cast<double>(n) / static_cast<double>(f.ticks) : 0.0; };
    std::vector<int64_t> here, there;
    const Peer& other = p == &host ? guest : host;
    for (const Sent& k : p->sent) {
      if (k.here >= 0) here.push_back(k.here);
    }
    // The "other's keys" figure comes from the other peer's list, whose `there` times were marked
    // when this game acted on them.
    for (const Sent& k : other.sent) {
      if (k.there >= 0) there.push_back(k.there);
    }
    std::printf("vorlix-netpair: %s: %lld ticks, %.2f %% run late, %.2f %% waited, longest stall %lld ms; %lld rollbacks "
                "(%.2f a second), the longest %lld ticks; key to move here median %lld ms, of the other's keys median %lld"
                " p95 %lld ms; clock moved %+lld ms (%.3f %% of the game)",
                p->name.c_str(), static_cast<long long>(f.ticks), share(f.lateTicks), share(f.waited),
                static_cast<long long>(f.longestLate), static_cast<long long>(f.rollbacks),
                gameMs ? 1000.0 * static_cast<double>(f.rollbacks) / static_cast<double>(gameMs) : 0.0,
                static_cast<long long>(f.longestRollback), static_cast<long long>(Percentile(here, 50)),
                static_cast<long long>(Percentile(there, 50)), static_cast<long long>(Percentile(there, 95)),
                static_cast<long long>(-p->session->clockShift()),
                gameMs ? 100.0 * static_cast<double>(p->session->clockShift()) / static_cast<double>(gameMs) : 0.0);
    // Only a rollback scheduler has saved ticks to report; a lockstep one adds nothing here.
    if (const auto* r = dynamic_cast<const Rollback*>(&s))
      std::printf("; at most %zu ticks saved, %.1f MB", r->mostSaved(), static_cast<double>(r->mostSavedBytes()) / 1e6);
    std::printf("\n");
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // CPU ms for the whole process, user plus system time, from the seconds and microseconds fields.
  const double cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
                     static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
  // Halved between the two games and divided by game ms: 600 ms of CPU over a 60000 ms game gives
  // 0.50 % each.
  std::printf("vorlix-netpair: CPU %.0f ms for both games, %.2f %% of a core each\n", cpu,
              gameMs ? 50.0 * cpu / static_cast<double>(gameMs) : 0.0);
  std::fflush(stdout);
}

// Exit code 2 marks a usage error, apart from 1 for a failed run.
int Usage() {
  std::cerr << "usage: vorlix-netpair [--delay MS] [--lockstep] [--window MS] [--speed N] [--relay DELAY,DROP%,JITTER]\n"
               "                      [--port PORT --connect HOST:PORT] [--seed N] [--timeout S] [--ipv6]\n"
               "                      [--want-result] [--print-states] HOST_SCRIPT GUEST_SCRIPT\n"
               "  --port, --connect: the host listens on PORT and the guest calls HOST:PORT, where a relay\n"
               "  outside this program carries the datagrams on to the host\n";
  return 2;
}

int Run(int argc, char** argv) {
  int32_t delay = -1, speed = 1, timeout = 120, window = kDefaultWindow, listenPort = 0;
  bool lockstep = false;
  std::string connectTo;
  int64_t seed = 1;
  bool wantResult = false, printStates = false, relayed = false, ipv6 = false;
  testing::Impairment impair;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Returns the next argument and consumes it, or "" when none is left, which makes stoi throw
    // and ends in Usage.
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    try {
      if (a == "--delay") delay = std::stoi(value());
      else if (a == "--speed") speed = std::stoi(value());
      else if (a == "--lockstep") lockstep = true;
      else if (a == "--window") window = std::stoi(value());
      else if (a == "--port") listenPort = std::stoi(value());
      else if (a == "--connect") connectTo = value();
      else if (a == "--seed") seed = std::stoll(value());
      else if (a == "--timeout") timeout = std::stoi(value());
      else if (a == "--want-result") wantResult = true;
      else if (a == "--print-states") printStates = true;
      else if (a == "--ipv6") ipv6 = true;
      else if (a == "--relay") {
        relayed = true;
        char comma1 = 0, comma2 = 0;
        std::istringstream in(value());
        // The relay takes three numbers split by commas, such as "80,5,20": delay 80, drop 5 %,
        // jitter 20.
        if (!(in >> impair.delay >> comma1 >> impair.dropPercent >> comma2 >> impair.jitter) || comma1 != ',' || comma2 != ',')
          return Usage();
      } else if (!a.empty() && a[0] == '-') return Usage();
      else files.push_back(a);
    } catch (const std::exception&) {
      // stoi and stoll throw on text that is not a number or is out of range; both give the usage
      // message.
      return Usage();
    }
  }
  // With no --delay, lockstep gets 100 ms and rollback 0.
  if (delay < 0) delay = lockstep ? 100 : 0;
  // Lockstep means a window of 0, which the summary later prints as "lockstep".
  if (lockstep) window = 0;
  // --port and --connect must come together, and an in-process relay cannot be combined with an
  // outside one.
  if (files.size() != 2 || delay > kMaxDelay || speed < 1 || speed > 50 || window < 0 || window > kMaxWindow ||
      listenPort < 0 || listenPort > 65535 || (connectTo.empty() != (listenPort == 0)) || (relayed && !connectTo.empty()))
    return Usage();
  std::string connectHost;
  uint16_t connectPort = 0;
  if (!connectTo.empty()) {
    std::string error;
    if (!ParseAddress(connectTo, connectHost, connectPort, error)) {
      std::cerr << "vorlix-netpair: " << error << "\n";
      return 2;
    }
  }

  Peer host, guest;
  host.name = "host";
  guest.name = "guest";
  std::string error;
  if (!ReadScript(files[0], host.script, error) || !ReadScript(files[1], guest.script, error)) {
    std::cerr << "vorlix-netpair: " << error << "\n";
    return 2;
  }
  const std::string loopback = ipv6 ? "::1" : "127.0.0.1";
  // The port actually listened on is read back from the transport below, not taken from
  // `listenPort`.
  host.transport = EnetTransport::Listen(static_cast<uint16_t>(listenPort), error, loopback);
  if (!host.transport) {
    std::cerr << "vorlix-netpair: " << error << "\n";
    return 1;
  }
  std::unique_ptr<testing::UdpRelay> relay;
  uint16_t port = host.transport->port();
  // With --ipv6 no relay is made, and the guest connects straight to the host.
  if (relayed && !ipv6) {
    relay = std::make_unique<testing::UdpRelay>(port, impair);
    if (!relay->ok()) {
      std::cerr << "vorlix-netpair: cannot open the relay's sockets\n";
      return 1;
    }
    port = relay->port();
  }
  guest.transport = connectTo.empty() ? EnetTransport::Connect(loopback, port, error)
                                      : EnetTransport::Connect(connectHost, connectPort, error);
  if (!guest.transport) {
    std::cerr << "vorlix-netpair: " << error << "\n";
    return 1;
  }
  SessionOptions ho;
  ho.host = true;
  ho.version = VORLIX_VERSION;
  ho.delay = delay;
  ho.window = window;
  ho.clockReading = seed;
  ho.builtIns = HashBuiltIns();
  // Silence and stall limits are in game ms, so they scale with speed: at speed 10, 50000 game ms
  // is still 5 s of real time.
  ho.silence = 5000 * int64_t{speed};
  ho.stall = 5000 * int64_t{speed};
  // The guest copies every host option except its role, so both share version, delay, window and
  // build hash.
  SessionOptions go = ho;
  go.host = false;
  host.session = std::make_unique<Session>(host.game, *host.transport, ho, host.log);
  guest.session = std::make_unique<Session>(guest.game, *guest.transport, go, guest.log);
  for (Peer* p : {&host, &guest})
    p->session->onSecond = [p](int64_t) { p->states.push_back(StateJson(p->game)); };

  const auto start = std::chrono::steady_clock::now();
  const auto realMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  bool finished = false;
  // What each game's screen says of the line, once a second: the round trip from the keys'
  // datagrams, the last ping's, the share lost (the worse way), the longest rollback, and whether
  // the line is called poor.
  struct Shown {
    std::vector<int64_t> trip, ping, lost, rollback;
    int poor = 0;
  };
  Shown shown[2];
  int64_t nextLook = 1000;
  // This program's own pauses (a busy machine not running it): stalls they explain are not the line's.
  int64_t lastRound = 0, longestPause = 0, pauses = 0;
  // Bounded twice: by the number of rounds and by the time limit.
  for (int64_t round = 0; round < int64_t{timeout} * 2000 && !finished; ++round) {
    const int64_t real = realMs();
    if (real > int64_t{timeout} * 1000) break;
    // The game clock runs `speed` times faster than real time.
    const int64_t now = real * speed;
    // A gap between rounds longer than kLateMs is this program's own pause and is counted apart
    // from the line's stalls.
    if (round > 0 && real - lastRound > kLateMs) ++pauses;
    if (round > 0) longestPause = std::max(longestPause, real - lastRound);
    lastRound = real;
    // Pumping the relay before and after the steps lets datagrams flushed in this round move on in
    // the same round.
    if (relay) relay->Pump(real);
    for (Peer* p : {&host, &guest}) {
      // Feeding comes before Step so that keys due by now act in this step, and Flush then pushes
      // out what the step queued.
      p->Feed(now);
      p->session->Step(now);
      p->transport->Flush();
    }
    host.Watch(guest, now);
    guest.Watch(host, now);
    if (relay) relay->Pump(real);
    for (Peer* p : {&host, &guest}) {
      // A session that was playing but has left the Playing phase has dropped out of the joint
      // game; the run fails with its log.
      if (p->session->playing() && p->session->phase() != Session::Phase::Playing) {
        std::cerr << "vorlix-netpair: the " << p->name << " stopped playing together: " << p->log.str();
        return 1;
      }
      if (p->session->phase() == Session::Phase::Refused) {
        std::cerr << "vorlix-netpair: the " << p->name << " was refused: " << p->log.str();
        return 1;
      }
    }
    finished = host.Done() && guest.Done();
    // Samples each screen's line figures once per real second.
    if (real >= nextLook) {
      nextLook += 1000;
      for (int i = 0; i < 2; ++i) {
        const Session& s = *(i ? guest : host).session;
        // Skipped until the session plays and has measured a round trip.
        if (s.phase() != Session::Phase::Playing || s.roundTrip() < 0) continue;
        shown[i].trip.push_back(s.roundTrip());
        if (s.pingRoundTrip() >= 0) shown[i].ping.push_back(s.pingRoundTrip());
        shown[i].lost.push_back(std::max(s.line().lostHere, s.line().lostThere));
        shown[i].rollback.push_back(s.line().rollback);
        shown[i].poor += s.poorLine() ? 1 : 0;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!finished) {
    std::cerr << "vorlix-netpair: the games did not reach the end of their scripts within " << timeout << " s\n";
    return 1;
  }
  // Only seconds both games recorded are compared.
  const size_t seconds = std::min(host.states.size(), guest.states.size());
  size_t firstDifference = seconds;
  for (size_t i = 0; i < seconds && firstDifference == seconds; ++i)
    if (host.states[i] != guest.states[i]) firstDifference = i;
  if (printStates)
    for (size_t i = 0; i < seconds; ++i) std::cout << (i + 1) * 1000 << " " << host.states[i] << "\n";
  std::cout << "vorlix-netpair: " << (window ? "rollback, window " + std::to_string(window) + " ms" : std::string("lockstep"))
            << ", delay " << delay << " ms, speed " << speed << ", " << realMs() << " ms of real time; round trip "
            << host.session->roundTrip() << " ms\n";
  if (relay)
    std::cout << "vorlix-netpair: relay carried " << relay->carried() << " datagrams, dropped " << relay->dropped() << ", "
              << relay->overtaken() << " overtaken\n";
  // Figures are given game ms: real ms times speed.
  PrintFigures(host, guest, realMs() * speed);
  for (int i = 0; i < 2; ++i) {
    Shown& s = shown[i];
    // -1 stands for no samples, as in Percentile.
    const auto most = [](const std::vector<int64_t>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); };
    const auto least = [](const std::vector<int64_t>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); };
    std::printf("vorlix-netpair: %s shows, over %zu seconds: round trip %lld-%lld ms (median %lld), the last ping's "
                "%lld-%lld ms (median %lld); lost median %lld %%, most %lld %%; longest rollback median %lld ms, most %lld ms;"
                " poor line %d s\n",
                i ? "guest" : "host", s.trip.size(), static_cast<long long>(least(s.trip)), static_cast<long long>(most(s.trip)),
                static_cast<long long>(Percentile(s.trip, 50)), static_cast<long long>(least(s.ping)),
                static_cast<long long>(most(s.ping)), static_cast<long long>(Percentile(s.ping, 50)),
                static_cast<long long>(Percentile(s.lost, 50)), static_cast<long long>(most(s.lost)),
                static_cast<long long>(Percentile(s.rollback, 50)), static_cast<long long>(most(s.rollback)), s.poor);
  }
  std::fflush(stdout);
  std::cout << "vorlix-netpair: this program's loop paused longer than " << kLateMs << " ms " << pauses
            << " times, the longest " << longestPause << " ms\n";
  // The figures are printed first, so a run whose states differ still reports how play went.
  if (firstDifference < seconds) {
    std::cout << "vorlix-netpair: the states differ at " << (firstDifference + 1) * 1000 << " ms\n";
    return 1;
  }
  std::cout << "vorlix-netpair: states identical at each of " << seconds << " seconds\n";
  // Each side's own record of the session replays to the state its game ended in.
  for (Peer* p : {&host, &guest}) {
    // Each side's own session record, run by the script runner, must print exactly its final state
    // and a newline.
    std::istringstream in(p->session->SessionScript());
    std::ostringstream out, err;
    if (RunScript(in, out, err) != 0 || out.str() != StateJson(p->game) + "\n") {
      std::cout << "vorlix-netpair: the " << p->name << "'s session does not replay to its state\n";
      return 1;
    }
  }
  std::cout << "vorlix-netpair: gameState " << host.game.s.gameState << ", wins " << host.game.s.score[0] << ":"
            << host.game.s.score[1] << "\n";
  // With --want-result, the game must end with gameState 99, the result screen.
  if (wantResult && host.game.s.gameState != 99) {
    std::cout << "vorlix-netpair: the game did not end on the result screen\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace vorlix::net

int main(int argc, char** argv) { return vorlix::net::Run(argc, argv); }
