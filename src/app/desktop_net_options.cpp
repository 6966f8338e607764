// Parsing of the network options: plain decimal numbers, bracketed IPv6 literals, a side by name.
#include "desktop_net_options.h"

#include "enet_transport.h"
#include "meet_message.h"
#include "room_code.h"

namespace vorlix {
namespace {

bool Digits(const std::string& s, size_t most) {
  return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

bool HasValue(const std::vector<std::string>& args, size_t i) { return i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0; }

}  // namespace

bool ParseNetOption(const std::vector<std::string>& args, size_t& i, NetOptions& o, std::string& problem) {
  const std::string& a = args[i];
  if (a == "--host") {
    o.mode = NetOptions::Mode::Host;
    if (HasValue(args, i)) {
      const std::string& p = args[++i];
      if (!Digits(p, 5) || std::stol(p) < 1 || std::stol(p) > 65535) {
        problem = "bad port '" + p + "': give a number from 1 to 65535";
        return true;
      }
      o.port = static_cast<uint16_t>(std::stol(p));
    }
    return true;
  }
  if (a == "--join") {
    if (!HasValue(args, i)) {
      problem = "--join needs HOST or HOST:PORT";
      return true;
    }
    o.mode = NetOptions::Mode::Join;
    std::string error;
    if (!net::ParseAddress(args[++i], o.host, o.port, error)) problem = error;
    return true;
  }
  if (a == "--online") {
    o.mode = NetOptions::Mode::Online;
    if (!HasValue(args, i)) return true;
    o.serverGiven = args[++i];
    SetServer(o.serverGiven, o, problem);
    return true;
  }
  if (a == "--room" || a == "--watch") {
    if (!HasValue(args, i)) {
      problem = a + " needs the room's code, such as BAKE-MIRO-ZATI";
      return true;
    }
    if (!o.room.empty()) {
      problem = "give one room: --room CODE to play in it, or --watch CODE to watch its game";
      return true;
    }
    o.watch = a == "--watch";
    o.room = args[++i];
    const auto code = meet::ParseCode(o.room);
    if (!code) {
      problem = "bad room code '" + o.room + "': give the six syllables the other player was shown, such as BAKE-MIRO-ZATI";
      return true;
    }
    o.roomCode = *code;
    o.room = meet::CodeText(*code);
    return true;
  }
  if (a == "--delay") {
    if (!HasValue(args, i)) {
      problem = "--delay needs milliseconds from 0 to 500";
      return true;
    }
    const std::string& d = args[++i];
    if (!Digits(d, 3) || std::stoi(d) > 500) {
      problem = "bad delay '" + d + "': give milliseconds from 0 to 500";
      return true;
    }
    o.delay = std::stoi(d);
    o.delayGiven = true;
    return true;
  }
  if (a == "--lockstep") {
    o.lockstep = true;
    return true;
  }
  if (a == "--side") {
    if (!HasValue(args, i)) {
      problem = "--side needs left or right";
      return true;
    }
    const std::string& s = args[++i];
    if (s != "left" && s != "right") {
      problem = "bad side '" + s + "': give left or right";
      return true;
    }
    o.rightSide = s == "right";
    o.sideGiven = true;
    return true;
  }
  return false;
}

bool SetServer(const std::string& text, NetOptions& o, std::string& problem) {
  if (!net::ParseAddress(text, o.server, o.serverPort, problem)) return false;
  // ParseAddress gives the game's own port when none is written; a meeting server has another.
  const auto bracket = text.rfind(']');
  if (text.find(':', bracket == std::string::npos ? 0 : bracket) == std::string::npos) o.serverPort = meet::kDefaultServerPort;
  return true;
}

std::string CheckNetOptions(const NetOptions& o) {
  if (o.watch && o.mode != NetOptions::Mode::Online)
    return "--watch is for --online: vorlix --online SERVER --watch CODE watches the game of that room";
  if (!o.room.empty() && o.mode != NetOptions::Mode::Online)
    return "--room is for --online: vorlix --online SERVER --room CODE joins the room of that code";
  if (!o.hosting() && o.delayGiven)
    return "--delay is for the host: the one who joins plays with the host's delay";
  if (!o.hosting() && o.lockstep)
    return "--lockstep is for the host: the one who joins plays as the host chose";
  if (!o.hosting() && o.sideGiven)
    return "--side is for the host: the one who joins plays the well the host leaves";
  return "";
}

std::string NetUsage() {
  return "  --host [PORT]          wait for a player on another machine (UDP port, default 47731)\n"
         "  --join HOST[:PORT]     play with the machine that hosts (IPv6 in brackets: [::1]:47731)\n"
         "  --online [SERVER[:PORT]]\n"
         "                         open a room on a meeting server (UDP port 47732 unless given) and\n"
         "                         host its game; its code is shown to tell the other player. A SERVER\n"
         "                         given is kept in the settings; without one, the settings' server\n"
         "                         is used, or localhost\n"
         "  --room CODE            with --online: join the room of that code (again, to come back after\n"
         "                         the line dropped: the game waits 30 s)\n"
         "  --watch CODE           with --online: watch the game of that room; keys do nothing\n"
         "  --delay MS             host: ms from a key to the time it acts on both machines (0-500;\n"
         "                         default 0, or 100 with --lockstep)\n"
         "  --lockstep             host: wait for the other machine's keys instead of playing on\n"
         "  --side left|right      host: the well this machine plays (default left)\n";
}

}  // namespace vorlix
