// vorlix-meetpeer: one side of a networked game met through a meeting server, without a window:
// it creates a room (and writes its code to a file) or joins one by its code, plays its side's
// keys from a script over whichever way the meeting found, and writes the game's state at every
// second. Two of them, in two network namespaces or on loopback, are one online game. With
// --rejoin a player whose peer's line drops waits for it to come back; --drop-at ends a side
// abruptly, as a line that drops; --watch only watches a room's game (and the room's creator
// serves its watchers).
#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "enet_transport.h"
#include "online_link.h"
#include "room_code.h"
#include "script_language.h"
#include "session.h"
#include "state_hash.h"
#include "state_json.h"

namespace vorlix {
namespace {

struct Press {
  int64_t at;
  int16_t code;
  bool down;
};

bool ReadScript(const std::string& path, std::vector<Press>& presses, int64_t& end, std::string& error) {
  std::ifstream in(path);
  if (!in) return error = "cannot read " + path, false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::optional<input::ScriptCommand> c;
    if (!input::ParseScriptLine(line, c, error)) return error = path + ": line " + std::to_string(number) + ": " + error, false;
    if (!c) continue;
    using Op = input::ScriptCommand::Op;
    if (c->op == Op::Wait) end += c->number;
    else if (c->op == Op::Down || c->op == Op::Up) presses.push_back({end, c->key, c->op == Op::Down});
    else return error = path + ": line " + std::to_string(number) + ": a side's script has only wait, down and up", false;
  }
  return true;
}

int Usage() {
  std::cerr << "usage: vorlix-meetpeer --server HOST[:PORT] (--create CODE_FILE | --room CODE | --watch CODE)\n"
               "                      [--script FILE] --states FILE [--speed N] [--timeout S] [--relay-now]\n"
               "                      [--rejoin] [--drop-at MS]\n";
  return 2;
}

int Run(int argc, char** argv) {
  std::string server, codeFile, room, scriptPath, statesPath;
  int speed = 1, timeout = 60;
  bool relayNow = false, rejoin = false, watch = false;
  int64_t dropAt = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--server") server = value();
    else if (a == "--create") codeFile = value();
    else if (a == "--room") room = value();
    else if (a == "--watch") room = value(), watch = true;
    else if (a == "--rejoin") rejoin = true;
    else if (a == "--drop-at") dropAt = std::atoll(value().c_str());
    else if (a == "--script") scriptPath = value();
    else if (a == "--states") statesPath = value();
    else if (a == "--speed") speed = std::atoi(value().c_str());
    else if (a == "--timeout") timeout = std::atoi(value().c_str());
    else if (a == "--relay-now") relayNow = true;
    else return Usage();
  }
  if (server.empty() || codeFile.empty() == room.empty() || (scriptPath.empty() != watch) || statesPath.empty() || speed < 1)
    return Usage();
  std::string error, host;
  uint16_t port = 0;
  std::vector<Press> presses;
  int64_t end = 0;
  if (!net::ParseAddress(server, host, port, error) || (!watch && !ReadScript(scriptPath, presses, end, error))) {
    std::cerr << "vorlix-meetpeer: " << error << "\n";
    return 2;
  }
  if (server.find(':') == std::string::npos) port = meet::kDefaultServerPort;
  const bool creating = !codeFile.empty();
  const auto code = creating ? std::optional<uint64_t>(0) : meet::ParseCode(room);
  if (!code) {
    std::cerr << "vorlix-meetpeer: '" << room << "' is no room code\n";
    return 2;
  }
  meet::RendezvousOptions ro;
  if (relayNow) ro.punchMs = 0;
  using Ask = meet::Rendezvous::Ask;
  auto link = online::OnlineLink::Open(host, port, creating ? Ask::Create : watch ? Ask::Watch : Ask::Join, *code, ro, error);
  std::unique_ptr<net::EnetTransport> transport = creating ? net::EnetTransport::Listen(0, error, "127.0.0.1") : nullptr;
  if (!link || (creating && !transport)) {
    std::cerr << "vorlix-meetpeer: " << error << "\n";
    return 1;
  }
  if (creating) link->SetGamePort(transport->port());
  else transport = net::EnetTransport::Connect("127.0.0.1", link->loopbackPort(), error);
  if (!transport) {
    std::cerr << "vorlix-meetpeer: " << error << "\n";
    return 1;
  }
  Game game;
  net::SessionOptions so;
  so.host = creating;
  so.version = VORLIX_VERSION;  // the greeting a real game of this build states
  so.clockReading = 1;
  so.builtIns = net::HashBuiltIns();
  so.silence = 5000 * int64_t{speed};
  so.stall = 30000 * int64_t{speed};
  so.rejoin = rejoin ? 30000 * int64_t{speed} : 0;
  so.watch = watch;
  std::ostringstream sessionLog;
  net::Session session(game, *transport, so, sessionLog);
  std::vector<std::pair<int64_t, std::string>> states;
  session.onSecond = [&](int64_t second) { states.emplace_back(second, StateJson(game)); };

  const auto start = std::chrono::steady_clock::now();
  const auto real = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  bool toldCode = false, begun = false, reopened = false;
  std::vector<std::pair<uint8_t, std::unique_ptr<net::EnetTransport>>> watchers;
  size_t next = 0;
  int64_t doneAt = -1;
  std::string way;
  // Bounded twice: by rounds and by time. Once this side's script is over it plays on a little,
  // so that the other side's last keys reach it.
  for (int64_t round = 0; round < int64_t{timeout} * 2000; ++round) {
    const int64_t r = real();
    if (r > int64_t{timeout} * 1000) break;
    const int64_t now = r * speed;
    link->Pump(r);
    if (link->meeting().phase() == meet::Rendezvous::Phase::Failed) {
      std::cerr << "vorlix-meetpeer: " << link->meeting().failure() << "\n";
      return 1;
    }
    if (creating && !toldCode && link->meeting().haveCode()) {
      std::ofstream(codeFile + ".part") << meet::CodeText(link->meeting().code()) << "\n";
      std::rename((codeFile + ".part").c_str(), codeFile.c_str());
      toldCode = true;
    }
    if (link->meeting().ready() && way.empty())
      way = link->meeting().phase() == meet::Rendezvous::Phase::Direct ? "direct" : "relayed";
    if (session.playing() && !watch) {
      const int64_t clock = session.ClockAt(now);
      // A game taken up where it stood goes on from there: what the script pressed before belongs
      // to the game whose line dropped.
      if (!begun)
        while (next < presses.size() && presses[next].at < clock) ++next;
      begun = true;
      for (; next < presses.size() && presses[next].at <= clock; ++next)
        session.Key(presses[next].code, presses[next].down, now - (clock - presses[next].at));
    }
    session.Step(now);
    if (session.phase() == net::Session::Phase::Away && !reopened) {
      link->Vacate();
      auto again = net::EnetTransport::Listen(0, error, "127.0.0.1");
      if (!again) {
        std::cerr << "vorlix-meetpeer: " << error << "\n";
        return 1;
      }
      link->SetGamePort(again->port());
      session.Reconnect(*again);
      transport = std::move(again);
      reopened = true;
    }
    if (session.phase() != net::Session::Phase::Away) reopened = false;
    if (creating) {
      for (const uint8_t slot : link->NewWatchers()) {
        auto t = net::EnetTransport::Listen(0, error, "127.0.0.1");
        if (!t) return 1;
        link->SetWatcherPort(slot, t->port());
        session.AddWatcher(*t);
        watchers.emplace_back(slot, std::move(t));
      }
    }
    transport->Flush();
    for (auto& w : watchers) w.second->Flush();
    link->Pump(r);
    if (dropAt >= 0 && session.playing() && session.scheduler()->processed() >= dropAt) {
      // The line drops: nothing more goes out, not even a goodbye.
      {
        std::ofstream out(statesPath);
        for (const auto& [second, state] : states) out << second << " " << state << "\n";
      }
      std::cout << "vorlix-meetpeer: dropped at " << session.scheduler()->processed() << " ms" << std::endl;
      std::_Exit(0);
    }
    if (watch && session.phase() == net::Session::Phase::PeerLeft) break;
    if (session.phase() == net::Session::Phase::Refused || session.phase() == net::Session::Phase::Apart) {
      // For diagnosis: this side's session as a script vorlix-script replays.
      if (session.phase() == net::Session::Phase::Apart) std::ofstream(statesPath + ".vsc") << session.SessionScript();
      std::cerr << "vorlix-meetpeer: " << sessionLog.str();
      return 1;
    }
    if (doneAt < 0 && !watch && session.playing() && session.scheduler()->processed() >= end) doneAt = r;
    if (doneAt >= 0 && r - doneAt > 3000) break;
    link->Wait(1);
  }
  session.Leave();
  transport->Flush();
  link->Pump(real());
  link->Leave();
  // States by their second (a game taken up reports only the seconds after it).
  std::ofstream out(statesPath);
  for (const auto& [second, state] : states) out << second << " " << state << "\n";
  std::cout << "vorlix-meetpeer: " << (creating ? "created" : watch ? "watched" : "joined") << " room "
            << (link->meeting().haveCode() ? meet::CodeText(link->meeting().code()) : "-") << ", way " << (way.empty() ? "none" : way)
            << ", " << link->gameOut() << " game datagrams out, " << link->gameIn() << " in, " << states.size()
            << " seconds, gameState " << game.s.gameState << "\n";
  if (watch) return states.empty() ? 1 : 0;
  if (doneAt < 0) {
    std::cerr << "vorlix-meetpeer: the script did not end within " << timeout << " s: " << link->meeting().Status() << "; "
              << sessionLog.str() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace vorlix

int main(int argc, char** argv) { return vorlix::Run(argc, argv); }
