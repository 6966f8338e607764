// vorlix-netpair: two networked games in one process, host and guest, on loopback through real
// ENet, over IPv4 or IPv6 (optionally, on IPv4, through a relay that delays, drops and reorders datagrams), each fed its own
// side's keys from a script; checks that both show identical states at every second.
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
#include "script_language.h"
#include "script_runner.h"
#include "session.h"
#include "state_hash.h"
#include "state_json.h"
#include "udp_relay.h"

namespace vorlix::net {
namespace {

struct Press {
  int64_t at;
  int16_t code;
  bool down;
};

struct Script {
  std::vector<Press> presses;
  int64_t end = 0;
};

// The side's script, in the script language: `wait`, `down` and `up` only, times on that side's
// clock (the seed comes from the host, the state from the game).
bool ReadScript(const std::string& path, Script& s, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ": line " + std::to_string(number) + ": ";
    std::optional<input::ScriptCommand> c;
    if (!input::ParseScriptLine(line, c, error)) {
      error = where + error;
      return false;
    }
    if (!c) continue;
    using Op = input::ScriptCommand::Op;
    if (c->op == Op::Wait) {
      s.end += c->number;
    } else if (c->op == Op::Down || c->op == Op::Up) {
      s.presses.push_back({s.end, c->key, c->op == Op::Down});
    } else {
      error = where + "a side's script has only wait, down and up";
      return false;
    }
  }
  return true;
}

struct Peer {
  std::string name;
  Script script;
  size_t next = 0;
  Game game;
  std::unique_ptr<EnetTransport> transport;
  std::ostringstream log;
  std::unique_ptr<Session> session;
  std::vector<std::string> states;  // at 1000, 2000, ... ms

  // Keys whose time has come go in at exactly their time on the game's clock.
  void Feed(int64_t now) {
    if (!session->playing()) return;
    const int64_t clock = session->ClockAt(now);
    for (; next < script.presses.size() && script.presses[next].at <= clock; ++next) {
      const Press& p = script.presses[next];
      session->Key(p.code, p.down, now - (clock - p.at));
    }
  }
  bool Done() const { return session->playing() && session->lockstep()->processed() >= script.end; }
};

int Usage() {
  std::cerr << "usage: vorlix-netpair [--delay MS] [--speed N] [--relay DELAY,DROP%,JITTER] [--seed N] [--timeout S]\n"
               "                      [--ipv6] [--want-result] [--print-states] HOST_SCRIPT GUEST_SCRIPT\n";
  return 2;
}

int Run(int argc, char** argv) {
  int32_t delay = 100, speed = 1, timeout = 120;
  int64_t seed = 1;
  bool wantResult = false, printStates = false, relayed = false, ipv6 = false;
  testing::Impairment impair;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    try {
      if (a == "--delay") delay = std::stoi(value());
      else if (a == "--speed") speed = std::stoi(value());
      else if (a == "--seed") seed = std::stoll(value());
      else if (a == "--timeout") timeout = std::stoi(value());
      else if (a == "--want-result") wantResult = true;
      else if (a == "--print-states") printStates = true;
      else if (a == "--ipv6") ipv6 = true;
      else if (a == "--relay") {
        relayed = true;
        char comma1 = 0, comma2 = 0;
        std::istringstream in(value());
        if (!(in >> impair.delay >> comma1 >> impair.dropPercent >> comma2 >> impair.jitter) || comma1 != ',' || comma2 != ',')
          return Usage();
      } else if (!a.empty() && a[0] == '-') return Usage();
      else files.push_back(a);
    } catch (const std::exception&) {
      return Usage();
    }
  }
  if (files.size() != 2 || delay < 0 || delay > kMaxDelay || speed < 1 || speed > 50) return Usage();

  Peer host, guest;
  host.name = "host";
  guest.name = "guest";
  std::string error;
  if (!ReadScript(files[0], host.script, error) || !ReadScript(files[1], guest.script, error)) {
    std::cerr << "vorlix-netpair: " << error << "\n";
    return 2;
  }
  const std::string loopback = ipv6 ? "::1" : "127.0.0.1";
  host.transport = EnetTransport::Listen(0, error, loopback);
  if (!host.transport) {
    std::cerr << "vorlix-netpair: " << error << "\n";
    return 1;
  }
  std::unique_ptr<testing::UdpRelay> relay;
  uint16_t port = host.transport->port();
  if (relayed && !ipv6) {
    relay = std::make_unique<testing::UdpRelay>(port, impair);
    if (!relay->ok()) {
      std::cerr << "vorlix-netpair: cannot open the relay's sockets\n";
      return 1;
    }
    port = relay->port();
  }
  guest.transport = EnetTransport::Connect(loopback, port, error);
  if (!guest.transport) {
    std::cerr << "vorlix-netpair: " << error << "\n";
    return 1;
  }
  SessionOptions ho;
  ho.host = true;
  ho.version = "0.99";
  ho.delay = delay;
  ho.clockReading = seed;
  ho.builtIns = HashBuiltIns();
  ho.silence = 5000 * int64_t{speed};
  ho.stall = 30000 * int64_t{speed};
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
  // Bounded twice: by the number of rounds and by the time limit.
  for (int64_t round = 0; round < int64_t{timeout} * 2000 && !finished; ++round) {
    const int64_t real = realMs();
    if (real > int64_t{timeout} * 1000) break;
    const int64_t now = real * speed;
    if (relay) relay->Pump(real);
    for (Peer* p : {&host, &guest}) {
      p->Feed(now);
      p->session->Step(now);
      p->transport->Flush();
    }
    if (relay) relay->Pump(real);
    for (Peer* p : {&host, &guest}) {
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
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!finished) {
    std::cerr << "vorlix-netpair: the games did not reach the end of their scripts within " << timeout << " s\n";
    return 1;
  }
  const size_t seconds = std::min(host.states.size(), guest.states.size());
  size_t firstDifference = seconds;
  for (size_t i = 0; i < seconds && firstDifference == seconds; ++i)
    if (host.states[i] != guest.states[i]) firstDifference = i;
  if (printStates)
    for (size_t i = 0; i < seconds; ++i) std::cout << (i + 1) * 1000 << " " << host.states[i] << "\n";
  const Lockstep& hl = *host.session->lockstep();
  const Lockstep& gl = *guest.session->lockstep();
  std::cout << "vorlix-netpair: delay " << delay << " ms, speed " << speed << ", " << realMs() << " ms of real time\n";
  if (relay)
    std::cout << "vorlix-netpair: relay carried " << relay->carried() << " datagrams, dropped " << relay->dropped() << ", "
              << relay->overtaken() << " overtaken\n";
  std::cout << "vorlix-netpair: host waited " << hl.waitedTicks() << " of " << hl.ticks() << " ticks, guest waited "
            << gl.waitedTicks() << " of " << gl.ticks() << " ticks; round trip " << host.session->roundTrip() << " ms\n";
  if (firstDifference < seconds) {
    std::cout << "vorlix-netpair: the states differ at " << (firstDifference + 1) * 1000 << " ms\n";
    return 1;
  }
  std::cout << "vorlix-netpair: states identical at each of " << seconds << " seconds\n";
  // Each side's own record of the session replays to the state its game ended in.
  for (Peer* p : {&host, &guest}) {
    std::istringstream in(p->session->SessionScript());
    std::ostringstream out, err;
    if (RunScript(in, out, err) != 0 || out.str() != StateJson(p->game) + "\n") {
      std::cout << "vorlix-netpair: the " << p->name << "'s session does not replay to its state\n";
      return 1;
    }
  }
  std::cout << "vorlix-netpair: gameState " << host.game.s.gameState << ", wins " << host.game.s.score[0] << ":"
            << host.game.s.score[1] << "\n";
  if (wantResult && host.game.s.gameState != 99) {
    std::cout << "vorlix-netpair: the game did not end on the result screen\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace vorlix::net

int main(int argc, char** argv) { return vorlix::net::Run(argc, argv); }
