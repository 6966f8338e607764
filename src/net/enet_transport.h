// The connection between two machines: ENet over UDP, one peer. A listening end keeps a few
// slots so that a stranger's connection cannot keep the player out: the first caller to send a
// message (its greeting) becomes the peer, a caller that has not done so within `halfOpenLimit`
// ms of calling is dropped, and one beyond the peer is told that a game is already running. Datagrams that would end ENet's read (empty, or longer than
// any ENet datagram) are dropped before it sees them, so that they cannot starve the peer's.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ipv6_bridge.h"
#include "transport.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace vorlix::net {

class EnetTransport : public Transport {
 public:
  // Listens at `port` (0: any free port) for one player: on every IPv4 and IPv6 address, or on the
  // one address named. Nothing, with `error` set, on failure.
  static std::unique_ptr<EnetTransport> Listen(uint16_t port, std::string& error, const std::string& on = "",
                                               uint32_t halfOpenLimit = 3000);
  // Connects to an IPv4 or IPv6 address (a name is resolved, IPv4 first) at `port`.
  static std::unique_ptr<EnetTransport> Connect(const std::string& host, uint16_t port, std::string& error);
  ~EnetTransport() override;

  void Send(const std::vector<uint8_t>& bytes) override;
  void SendUnreliable(const std::vector<uint8_t>& bytes) override;
  std::optional<TransportEvent> Poll() override;
  void Close(CloseReason why = CloseReason::None) override;
  // Sends what is queued now rather than at the next poll.
  void Flush();
  // The local port (the one chosen when listening on port 0).
  uint16_t port() const;

 private:
  EnetTransport() = default;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool listening_ = false;
  uint32_t incomingSeen_ = 0;  // the peer's byte count when it was last looked at
  uint32_t halfOpenLimit_ = 3000;
  // Drops the datagrams at the head of the socket's queue that ENet would stop reading at.
  void DropJunk();
  // Drops the callers other than the peer that have called too long ago without a word.
  void DropStale();
  // Tells a caller that a game is already running, and drops it.
  TransportEvent TurnAway(ENetPeer* caller);
  // The peer's first message, told after its Connected.
  std::optional<TransportEvent> held_;
  // Debian's ENet speaks IPv4 only; IPv6 datagrams go through this bridge.
  std::unique_ptr<Ipv6Bridge> bridge_;
  bool v6Only_ = false;
};

// Splits "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT"; false with `error` set when it does not parse.
bool ParseAddress(const std::string& text, std::string& host, uint16_t& port, std::string& error);

}  // namespace vorlix::net
