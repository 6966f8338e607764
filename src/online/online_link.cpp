// The link's pump: public socket to the meeting and the game, loopback socket to ENet.
#include "online_link.h"

#include <poll.h>

namespace vorlix::online {
namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr size_t kMostWaiting = 16;
// Rounds of reading per pump: enough for any honest backlog, bounded under a flood.
constexpr int kMostRounds = 512;

}  // namespace

std::unique_ptr<OnlineLink> OnlineLink::Open(const std::string& server, uint16_t port, meet::Rendezvous::Ask ask,
                                             uint64_t code, const meet::RendezvousOptions& o, std::string& error) {
  meet::Endpoint at;
  if (!Resolve(server, port, at, error)) return nullptr;
  std::unique_ptr<OnlineLink> link(new OnlineLink(at, ask, code, o));
  if (!link->public_.Open(0, "", error) || !link->loopback_.Open(0, "127.0.0.1", error)) return nullptr;
  return link;
}

void OnlineLink::SetGamePort(uint16_t port) { game_ = {kLoopback, port}; }

void OnlineLink::SendAll(std::vector<meet::Outgoing>& out) {
  for (const meet::Outgoing& o : out) public_.Send(o.to, o.bytes);
  out.clear();
}

void OnlineLink::Pump(int64_t now) {
  std::vector<meet::Outgoing> out;
  uint8_t buffer[2048];
  meet::Endpoint from;
  for (int i = 0; i < kMostRounds; ++i) {
    const size_t n = public_.Receive(buffer, sizeof buffer, from);
    if (n == 0) break;
    const auto game = meeting_.Receive(from, buffer, n, now, out);
    if (game && game_.port != 0) {
      loopback_.Send(game_, *game);
      ++gameIn_;
    }
  }
  meeting_.Tick(now, out);
  SendAll(out);
  for (int i = 0; i < kMostRounds; ++i) {
    const size_t n = loopback_.Receive(buffer, sizeof buffer, from);
    if (n == 0) break;
    if (from.ip != kLoopback) continue;
    if (game_.port == 0) game_ = from;
    if (from != game_) continue;
    waiting_.emplace_back(buffer, buffer + n);
    if (waiting_.size() > kMostWaiting) waiting_.pop_front();
  }
  while (!waiting_.empty()) {
    const auto wrapped = meeting_.Wrap(waiting_.front());
    if (!wrapped) break;
    public_.Send(wrapped->to, wrapped->bytes);
    ++gameOut_;
    waiting_.pop_front();
  }
}

void OnlineLink::Leave() {
  const meet::Outgoing leave = meeting_.Leave();
  public_.Send(leave.to, leave.bytes);
}

void OnlineLink::Wait(int ms) const {
  pollfd p[2] = {{public_.fd(), POLLIN, 0}, {loopback_.fd(), POLLIN, 0}};
  ::poll(p, 2, ms);
}

}  // namespace vorlix::online
