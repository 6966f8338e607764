// Sessions fed an untrusted other end's bytes through the in-memory link: a host, a guest, a watcher.
#include "net_input.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "session.h"

namespace vorlix::fuzz {

namespace {

// Sends the input's frames from `from` as the session's other end, stepping the session after
// each, then closes that end; the time reached.
int64_t Feed(const uint8_t* data, size_t size, net::Transport& from, net::Session& session) {
  int64_t now = 0;
  for (size_t i = 0; i < size;) {
    const size_t length = data[i++];
    if (length == 0) {
      now += 50;
    } else {
      const size_t take = std::min(length, size - i);
      from.Send(std::vector<uint8_t>(data + i, data + i + take));
      i += take;
      now += 1;
    }
    session.Step(now);
  }
  from.Close();
  return now;
}

std::string JudgeHost(const uint8_t* data, size_t size) {
  Game g;
  net::MemoryLink link;
  std::ostringstream log;
  net::SessionOptions o;
  o.version = "0.99";
  o.clockReading = 77;
  net::Session host(g, link.a(), o, log);
  int64_t now = Feed(data, size, link.b(), host);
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

// The same bytes as a host's to a guest (which may be coming back into a game) or a watcher.
std::string JudgeTaker(const uint8_t* data, size_t size, bool watch) {
  Game g;
  net::MemoryLink link;
  std::ostringstream log;
  net::SessionOptions o;
  o.host = false;
  o.watch = watch;
  o.version = "0.99";
  net::Session guest(g, link.b(), o, log);
  int64_t now = Feed(data, size, link.a(), guest);
  for (int64_t end = now + 500; now <= end; now += 10) guest.Step(now);
  const std::string text = log.str();
  const char* who = watch ? "the watcher" : "the guest";
  if (std::count(text.begin(), text.end(), '\n') > 2) return std::string(who) + " logged more than two lines: " + text;
  if (g.win.now() > int64_t{net::kMaxCatchUp} + 60000) return std::string(who) + " took up a game longer than allowed";
  return "";
}

}  // namespace

std::string JudgeNetInput(const uint8_t* data, size_t size) {
  std::string wrong = JudgeHost(data, size);
  if (wrong.empty()) wrong = JudgeTaker(data, size, false);
  if (wrong.empty()) wrong = JudgeTaker(data, size, true);
  return wrong;
}

}  // namespace vorlix::fuzz
