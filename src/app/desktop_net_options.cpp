// Parsing of the network options: plain decimal numbers, bracketed IPv6 literals, a side by name.
#include "desktop_net_options.h"

#include "enet_transport.h"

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

std::string CheckNetOptions(const NetOptions& o) {
  if (o.mode != NetOptions::Mode::Host && o.delayGiven)
    return "--delay is for the host: the one who joins plays with the host's delay";
  if (o.mode != NetOptions::Mode::Host && o.lockstep)
    return "--lockstep is for the host: the one who joins plays as the host chose";
  if (o.mode != NetOptions::Mode::Host && o.sideGiven)
    return "--side is for the host: the one who joins plays the well the host leaves";
  return "";
}

std::string NetUsage() {
  return "  --host [PORT]          wait for a player on another machine (UDP port, default 47731)\n"
         "  --join HOST[:PORT]     play with the machine that hosts (IPv6 in brackets: [::1]:47731)\n"
         "  --delay MS             host: ms from a key to the time it acts on both machines (0-500;\n"
         "                         default 0, or 100 with --lockstep)\n"
         "  --lockstep             host: wait for the other machine's keys instead of playing on\n"
         "  --side left|right      host: the well this machine plays (default left)\n";
}

}  // namespace vorlix
