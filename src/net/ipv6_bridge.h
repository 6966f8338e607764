// IPv6 for an ENet that speaks IPv4 only: a bridge on this machine that carries ENet's datagrams
// between an IPv4 loopback socket and an IPv6 socket, unchanged. ENet still does all the work of
// the connection; the bridge only changes the road a datagram takes.
#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorlix::net {

class Ipv6Bridge {
 public:
  // For joining: ENet sends to 127.0.0.1:port(), the bridge passes it on to `remote`.
  static std::unique_ptr<Ipv6Bridge> ToRemote(const sockaddr_in6& remote, std::string& error);
  // For hosting: datagrams reaching [::]:port (or the address named) go to the ENet host listening
  // on 127.0.0.1:enetPort, and its answers back. Each IPv6 caller gets a loopback socket of its own,
  // so that ENet tells callers apart and a stray datagram takes nobody's place: a few callers at a
  // time, the least recently heard one given up for a new one, never the one kept.
  static std::unique_ptr<Ipv6Bridge> FromPlayers(const std::string& on, uint16_t port, uint16_t enetPort, std::string& error);
  ~Ipv6Bridge();

  // The IPv4 loopback port ENet talks to (joining).
  uint16_t port() const { return port_; }
  // The IPv6 port players reach (hosting).
  uint16_t playerPort() const;
  // Carries what has arrived on either side, without waiting.
  void Pump();
  // Hosting: the caller whose loopback socket has this port is the player; it is never given up.
  void Keep(uint16_t loopbackPort);

 private:
  Ipv6Bridge() = default;
  struct Caller {
    sockaddr_in6 remote{};
    int v4 = -1;
    uint16_t port = 0;
    uint64_t heard = 0;
    bool kept = false;
  };
  void PumpHosting();
  int v4_ = -1;
  int v6_ = -1;
  uint16_t port_ = 0;
  bool hosting_ = false;
  // Joining: where ENet sends from. Hosting: the ENet host.
  sockaddr_in enet_{};
  bool haveEnet_ = false;
  // Joining: the host.
  sockaddr_in6 remote_{};
  bool haveRemote_ = false;
  // Hosting: the callers, and a count that orders when they were last heard.
  std::vector<Caller> callers_;
  uint64_t heardCount_ = 0;
};

}  // namespace vorlix::net
