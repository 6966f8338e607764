// Two non-blocking sockets and a copy loop, bounded per pump.
#include "ipv6_bridge.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorlix::net {
namespace {

constexpr int kMostPerPump = 256;
constexpr size_t kMostCallers = 4;

int LoopbackV4(uint16_t& port) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    close(s);
    return -1;
  }
  port = ntohs(a.sin_port);
  return s;
}

bool SameAddress(const sockaddr_in6& a, const sockaddr_in6& b) {
  return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
}

}  // namespace

std::unique_ptr<Ipv6Bridge> Ipv6Bridge::ToRemote(const sockaddr_in6& remote, std::string& error) {
  std::unique_ptr<Ipv6Bridge> b(new Ipv6Bridge);
  b->v4_ = LoopbackV4(b->port_);
  b->v6_ = socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (b->v4_ < 0 || b->v6_ < 0) {
    error = std::string("cannot open the sockets for IPv6: ") + std::strerror(errno);
    return nullptr;
  }
  b->remote_ = remote;
  b->haveRemote_ = true;
  return b;
}

std::unique_ptr<Ipv6Bridge> Ipv6Bridge::FromPlayers(const std::string& on, uint16_t port, uint16_t enetPort, std::string& error) {
  std::unique_ptr<Ipv6Bridge> b(new Ipv6Bridge);
  b->hosting_ = true;
  b->v6_ = socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (b->v6_ < 0) {
    error = std::string("cannot open the sockets for IPv6: ") + std::strerror(errno);
    return nullptr;
  }
  // IPv4 players reach ENet directly; this socket takes IPv6 only.
  const int one = 1;
  setsockopt(b->v6_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(port);
  a.sin6_addr = in6addr_any;
  if (!on.empty() && inet_pton(AF_INET6, on.c_str(), &a.sin6_addr) != 1) {
    error = "'" + on + "' is not an IPv6 address";
    return nullptr;
  }
  if (bind(b->v6_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    error = "cannot listen on UDP port " + std::to_string(port) + " for IPv6: " + std::strerror(errno);
    return nullptr;
  }
  b->enet_.sin_family = AF_INET;
  b->enet_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  b->enet_.sin_port = htons(enetPort);
  b->haveEnet_ = true;
  return b;
}

uint16_t Ipv6Bridge::playerPort() const {
  sockaddr_in6 a{};
  socklen_t length = sizeof a;
  if (getsockname(v6_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
  return ntohs(a.sin6_port);
}

Ipv6Bridge::~Ipv6Bridge() {
  if (v4_ >= 0) close(v4_);
  if (v6_ >= 0) close(v6_);
  for (const Caller& c : callers_) close(c.v4);
}

void Ipv6Bridge::Keep(uint16_t loopbackPort) {
  for (Caller& c : callers_) c.kept = c.port == loopbackPort;
}

void Ipv6Bridge::PumpHosting() {
  uint8_t buffer[2048];
  for (Caller& c : callers_) {
    for (int i = 0; i < kMostPerPump; ++i) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = recvfrom(c.v4, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0) break;
      if (from.sin_addr.s_addr != enet_.sin_addr.s_addr || from.sin_port != enet_.sin_port) continue;
      sendto(v6_, buffer, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&c.remote), sizeof c.remote);
    }
  }
  for (int i = 0; i < kMostPerPump; ++i) {
    sockaddr_in6 from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(v6_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) break;
    Caller* caller = nullptr;
    for (Caller& c : callers_)
      if (SameAddress(c.remote, from)) caller = &c;
    if (!caller) {
      if (callers_.size() >= kMostCallers) {
        // The caller heard least recently makes room, never the player.
        Caller* oldest = nullptr;
        for (Caller& c : callers_)
          if (!c.kept && (!oldest || c.heard < oldest->heard)) oldest = &c;
        if (!oldest) continue;
        close(oldest->v4);
        callers_.erase(callers_.begin() + (oldest - callers_.data()));
      }
      Caller c;
      c.remote = from;
      c.v4 = LoopbackV4(c.port);
      if (c.v4 < 0) continue;
      callers_.push_back(c);
      caller = &callers_.back();
    }
    caller->heard = ++heardCount_;
    sendto(caller->v4, buffer, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&enet_), sizeof enet_);
  }
}

void Ipv6Bridge::Pump() {
  if (hosting_) return PumpHosting();
  uint8_t buffer[2048];
  for (int i = 0; i < kMostPerPump; ++i) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(v4_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) break;
    if (from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
    enet_ = from;
    haveEnet_ = true;
    if (haveRemote_) sendto(v6_, buffer, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&remote_), sizeof remote_);
  }
  for (int i = 0; i < kMostPerPump; ++i) {
    sockaddr_in6 from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(v6_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) break;
    // The host only: datagrams from anyone else are not carried.
    if (!SameAddress(from, remote_)) continue;
    if (haveEnet_) sendto(v4_, buffer, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&enet_), sizeof enet_);
  }
}

}  // namespace vorlix::net
