// A host session fed an untrusted guest's bytes through the in-memory link.
#include "net_input.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "session.h"

namespace vorlix::fuzz {

std::string JudgeNetInput(const uint8_t* data, size_t size) {
  Game g;
  net::MemoryLink link;
  std::ostringstream log;
  net::SessionOptions o;
  o.version = "0.99";
  o.clockReading = 77;
  net::Session host(g, link.a(), o, log);
  int64_t now = 0;
  for (size_t i = 0; i < size;) {
    const size_t length = data[i++];
    if (length == 0) {
      now += 50;
    } else {
      const size_t take = std::min(length, size - i);
      link.b().Send(std::vector<uint8_t>(data + i, data + i + take));
      i += take;
      now += 1;
    }
    host.Step(now);
  }
  link.b().Close();
  // Long enough for the menu timer to tick a few times: a game that stopped would show.
  const int64_t end = now + 500;
  for (now += 10; now <= end; now += 10) host.Step(now);
  const std::string text = log.str();
  if (std::count(text.begin(), text.end(), '\n') > 1) return "more than one line logged: " + text;
  if (host.playing() && host.phase() != net::Session::Phase::Apart) {
    if (host.phase() != net::Session::Phase::PeerLeft) return "the host still plays with a guest that has gone";
    if (host.scheduler()->processed() != host.scheduler()->clock()) return "the game stopped after the guest went";
  }
  return "";
}

}  // namespace vorlix::fuzz
