// The UDP socket over the POSIX calls.
#include "udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorlix::online {
namespace {

sockaddr_in ToSockaddr(const meet::Endpoint& e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(e.ip);
  a.sin_port = htons(e.port);
  return a;
}

}  // namespace

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpSocket::Open(uint16_t port, const std::string& address, std::string& error) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (!address.empty() && inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
    error = "'" + address + "' is not an IPv4 address";
    return false;
  }
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    error = "cannot use UDP port " + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void UdpSocket::Send(const meet::Endpoint& to, const uint8_t* data, size_t size) {
  const sockaddr_in a = ToSockaddr(to);
  (void)::sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

size_t UdpSocket::Receive(uint8_t* buffer, size_t capacity, meet::Endpoint& from) {
  for (;;) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const ssize_t n = ::recvfrom(fd_, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &length);
    if (n < 0) return 0;
    if (static_cast<size_t>(n) > capacity || n == 0 || a.sin_family != AF_INET) continue;
    from.ip = ntohl(a.sin_addr.s_addr);
    from.port = ntohs(a.sin_port);
    return static_cast<size_t>(n);
  }
}

bool UdpSocket::Wait(int ms) const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

uint16_t UdpSocket::port() const {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
  return ntohs(a.sin_port);
}

bool Resolve(const std::string& host, uint16_t port, meet::Endpoint& out, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
    error = "cannot find an IPv4 address of '" + host + "'";
    return false;
  }
  out.ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  out.port = port;
  freeaddrinfo(found);
  return true;
}

}  // namespace vorlix::online
