// Two non-blocking loopback sockets and a queue ordered by due time.
#include "udp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace vorlix::net::testing {
namespace {

int LoopbackSocket(uint16_t& port) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t length = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    close(s);
    return -1;
  }
  port = ntohs(a.sin_port);
  return s;
}

}  // namespace

UdpRelay::UdpRelay(uint16_t serverPort, Impairment how) : how_(how), random_(how.seed), serverPort_(serverPort) {
  uint16_t unused = 0;
  front_ = LoopbackSocket(port_);
  back_ = LoopbackSocket(unused);
}

UdpRelay::~UdpRelay() {
  if (front_ >= 0) close(front_);
  if (back_ >= 0) close(back_);
}

void UdpRelay::Receive(int socket, bool toServer, int64_t now) {
  // Bounded per pump: a burst beyond this waits for the next one.
  for (int i = 0; i < 256; ++i) {
    uint8_t buffer[2048];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return;
    if (toServer) {
      haveClient_ = true;
      clientHost_ = from.sin_addr.s_addr;
      clientPort_ = from.sin_port;
    }
    if (static_cast<int32_t>(random_() % 100) < how_.dropPercent) {
      ++dropped_;
      continue;
    }
    const int64_t extra = how_.jitter > 0 ? static_cast<int64_t>(random_() % static_cast<uint32_t>(how_.jitter + 1)) : 0;
    queue_.push_back({now + how_.delay + extra, order_++, toServer, std::vector<uint8_t>(buffer, buffer + n)});
  }
}

void UdpRelay::Pump(int64_t now) {
  if (!ok()) return;
  Receive(front_, true, now);
  Receive(back_, false, now);
  std::stable_sort(queue_.begin(), queue_.end(), [](const Datagram& a, const Datagram& b) { return a.due < b.due; });
  size_t sent = 0;
  for (; sent < queue_.size() && queue_[sent].due <= now; ++sent) {
    const Datagram& d = queue_[sent];
    sockaddr_in to{};
    to.sin_family = AF_INET;
    if (d.toServer) {
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons(serverPort_);
    } else {
      if (!haveClient_) continue;
      to.sin_addr.s_addr = clientHost_;
      to.sin_port = clientPort_;
    }
    const int way = d.toServer ? 1 : 0;
    if (d.order < lastSent_[way]) ++overtaken_;
    lastSent_[way] = std::max(lastSent_[way], d.order);
    sendto(d.toServer ? back_ : front_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ++carried_;
  }
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(sent));
}

}  // namespace vorlix::net::testing
