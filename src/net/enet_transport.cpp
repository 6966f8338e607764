// ENet under the transport interface: a host of one peer, a reliable channel and one that may
// lose (channel 1, whose datagrams never wait for one another), small packets only,
// resends at a steady pace, and every datagram of the peer's told as a sign of life.
#include "enet_transport.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>

#include "message.h"

namespace vorlix::net {
namespace {

// No message is bigger (kMaxMessageSize); a bigger packet is refused by ENet itself.
constexpr size_t kMaxPacket = kMaxMessageSize;
constexpr size_t kMaxWaiting = 64 * 1024;
// Channel 0 reliable and ordered, channel 1 unsequenced.
constexpr size_t kChannels = 2;
// Slots of a listening host: the peer, and room for strangers' half-open connections while they
// time out, so that none of them keeps the player out.
constexpr size_t kListeningSlots = 8;
// Rounds of reading per poll: enough for any honest backlog, bounded under a flood.
constexpr int kMostRounds = 1024;

// A datagram is waiting on the socket (perhaps an empty one).
bool Pending(ENetSocket s) {
  pollfd p{s, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// The time a slot was first seen in use, kept in the peer's user data (0: not seen).
enet_uint32 SeenAt(const ENetPeer* p) { return static_cast<enet_uint32>(reinterpret_cast<uintptr_t>(p->data)); }
void SetSeenAt(ENetPeer* p, enet_uint32 at) { p->data = reinterpret_cast<void*>(static_cast<uintptr_t>(at)); }

std::string AddressText(const ENetAddress& a) {
  char ip[64] = "?";
  enet_address_get_host_ip(&a, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(a.port);
}

void Limit(ENetHost* h) {
  h->maximumPacketSize = kMaxPacket;
  h->maximumWaitingData = kMaxWaiting;
}

// ENet's own verdict on a peer that acknowledges nothing is only a backstop: the session calls a
// peer gone after five seconds without a datagram from it.
void Timeouts(ENetPeer* p) { enet_peer_timeout(p, 0, 10000, 30000); }

// ENet doubles a lost packet's wait before every resend, without end; on a lossy line one packet
// lost five times would then hold up the one ordered channel, and with it the lockstep game, for
// ten seconds and more. Two doublings are kept (a late answer is not resent for nothing), then
// the packet goes out again at that steady pace (bench/README.md has the figures).
constexpr enet_uint32 kLeastResendWait = 200;

void CapResendWait(ENetPeer* p) {
  if (p->state != ENET_PEER_STATE_CONNECTED || enet_list_empty(&p->sentReliableCommands)) return;
  const enet_uint32 cap = std::max(kLeastResendWait, 4 * (p->roundTripTime + 4 * p->roundTripTimeVariance));
  for (ENetListIterator i = enet_list_begin(&p->sentReliableCommands); i != enet_list_end(&p->sentReliableCommands);
       i = enet_list_next(i)) {
    auto* c = reinterpret_cast<ENetOutgoingCommand*>(i);
    c->roundTripTimeout = std::min(c->roundTripTimeout, cap);
  }
  const auto* first = reinterpret_cast<ENetOutgoingCommand*>(enet_list_begin(&p->sentReliableCommands));
  const enet_uint32 due = first->sentTime + first->roundTripTimeout;
  if (ENET_TIME_LESS(due, p->nextTimeout)) p->nextTimeout = due;
}

}  // namespace

std::unique_ptr<EnetTransport> EnetTransport::Listen(uint16_t port, std::string& error, const std::string& on,
                                                     uint32_t halfOpenLimit) {
  if (enet_initialize() != 0) {
    error = "cannot start ENet";
    return nullptr;
  }
  std::unique_ptr<EnetTransport> t(new EnetTransport);
  // An IPv6 address to listen on: ENet listens on loopback only, behind the bridge.
  t->v6Only_ = on.find(':') != std::string::npos;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  if (t->v6Only_) {
    enet_address_set_host_ip(&address, "127.0.0.1");
  } else if (!on.empty() && enet_address_set_host_ip(&address, on.c_str()) != 0) {
    error = "cannot listen on '" + on + "': not an IP address";
    return nullptr;
  }
  address.port = t->v6Only_ ? 0 : port;
  t->halfOpenLimit_ = halfOpenLimit;
  t->host_ = enet_host_create(&address, kListeningSlots, kChannels, 0, 0);
  if (!t->host_) {
    error = "cannot listen on UDP port " + std::to_string(port) + " (is another game using it?)";
    return nullptr;
  }
  Limit(t->host_);
  t->listening_ = true;
  if (t->v6Only_ || on.empty()) {
    std::string why;
    const uint16_t enetPort = t->port();
    t->bridge_ = Ipv6Bridge::FromPlayers(t->v6Only_ ? on : "", t->v6Only_ ? port : enetPort, enetPort, why);
    // Without IPv6 on this machine, IPv4 players can still join; asked for IPv6, it is an error.
    if (!t->bridge_ && t->v6Only_) {
      error = why;
      return nullptr;
    }
  }
  return t;
}

std::unique_ptr<EnetTransport> EnetTransport::Connect(const std::string& host, uint16_t port, std::string& error) {
  if (enet_initialize() != 0) {
    error = "cannot start ENet";
    return nullptr;
  }
  std::unique_ptr<EnetTransport> t(new EnetTransport);
  ENetAddress address{};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
    error = "cannot find the address of '" + host + "'";
    return nullptr;
  }
  const addrinfo* v4 = nullptr;
  const addrinfo* v6 = nullptr;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET && !v4) v4 = a;
    if (a->ai_family == AF_INET6 && !v6) v6 = a;
  }
  if (v4) {
    address.host = reinterpret_cast<const sockaddr_in*>(v4->ai_addr)->sin_addr.s_addr;
  } else if (v6) {
    sockaddr_in6 remote = *reinterpret_cast<const sockaddr_in6*>(v6->ai_addr);
    remote.sin6_port = htons(port);
    t->bridge_ = Ipv6Bridge::ToRemote(remote, error);
    if (!t->bridge_) {
      freeaddrinfo(found);
      return nullptr;
    }
    enet_address_set_host_ip(&address, "127.0.0.1");
  }
  freeaddrinfo(found);
  if (!v4 && !v6) {
    error = "'" + host + "' has no IPv4 or IPv6 address";
    return nullptr;
  }
  address.port = t->bridge_ ? t->bridge_->port() : port;
  t->host_ = enet_host_create(nullptr, 1, kChannels, 0, 0);
  if (!t->host_) {
    error = "cannot open a UDP socket";
    return nullptr;
  }
  Limit(t->host_);
  t->peer_ = enet_host_connect(t->host_, &address, kChannels, 0);
  if (!t->peer_) {
    error = "cannot start connecting to " + AddressText(address);
    return nullptr;
  }
  Timeouts(t->peer_);
  return t;
}

EnetTransport::~EnetTransport() {
  if (host_) {
    if (peer_) {
      enet_peer_disconnect_now(peer_, 0);
      enet_host_flush(host_);
      if (bridge_) bridge_->Pump();
    }
    enet_host_destroy(host_);
    enet_deinitialize();
  }
}

void EnetTransport::Send(const std::vector<uint8_t>& bytes) {
  if (!peer_ || peer_->state != ENET_PEER_STATE_CONNECTED) return;
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (p && enet_peer_send(peer_, 0, p) != 0) enet_packet_destroy(p);
}

void EnetTransport::SendUnreliable(const std::vector<uint8_t>& bytes) {
  if (!peer_ || peer_->state != ENET_PEER_STATE_CONNECTED) return;
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_UNSEQUENCED);
  if (p && enet_peer_send(peer_, 1, p) != 0) enet_packet_destroy(p);
}

void EnetTransport::DropJunk() {
  uint8_t byte;
  for (int i = 0; i < kMostRounds; ++i) {
    const ssize_t n = recv(host_->socket, &byte, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (n < 0 || (n > 0 && n <= ENET_PROTOCOL_MAXIMUM_MTU)) return;
    recv(host_->socket, &byte, 1, MSG_DONTWAIT);
  }
}

void EnetTransport::DropStale() {
  if (!listening_) return;
  const enet_uint32 now = enet_time_get() | 1;  // 0 marks a slot not yet seen
  for (ENetPeer* p = host_->peers; p < host_->peers + host_->peerCount; ++p) {
    if (p->state == ENET_PEER_STATE_DISCONNECTED) {
      SetSeenAt(p, 0);
      continue;
    }
    if (p == peer_) continue;
    if (SeenAt(p) == 0) SetSeenAt(p, now);
    if (ENET_TIME_DIFFERENCE(now, SeenAt(p)) > halfOpenLimit_) {
      // A caller connected but silent is told; a half-open one is only forgotten.
      if (p->state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(p, 0);
      else enet_peer_reset(p);
      SetSeenAt(p, 0);
    }
  }
}

TransportEvent EnetTransport::TurnAway(ENetPeer* caller) {
  const std::string who = AddressText(caller->address);
  enet_peer_disconnect(caller, static_cast<enet_uint32>(CloseReason::Busy));
  return TransportEvent{TransportEvent::Kind::TurnedAway, {}, who};
}

std::optional<TransportEvent> EnetTransport::Poll() {
  if (held_) {
    std::optional<TransportEvent> e = std::move(held_);
    held_.reset();
    return e;
  }
  if (bridge_) bridge_->Pump();
  DropStale();
  ENetEvent e;
  // ENet reads up to the first datagram it cannot take; the rounds go on while any is waiting.
  for (int round = 0; round < kMostRounds; ++round) {
    DropJunk();
    const int serviced = enet_host_service(host_, &e, 0);
    if (serviced <= 0) {
      if (Pending(host_->socket)) continue;
      break;
    }
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (peer_ && peer_ != e.peer) return TurnAway(e.peer);
        Timeouts(e.peer);
        // A listening end takes a caller for its peer only once it has said something (its
        // greeting): until then it is one of the callers that the half-open limit forgets.
        if (listening_) continue;
        peer_ = e.peer;
        return TransportEvent{TransportEvent::Kind::Connected, {}, AddressText(e.peer->address)};
      case ENET_EVENT_TYPE_RECEIVE: {
        TransportEvent r{TransportEvent::Kind::Received, {}, {}};
        r.bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
        if (e.peer == peer_) return r;
        if (e.peer->state != ENET_PEER_STATE_CONNECTED) continue;  // already told
        // One game, one peer: a caller who speaks after another has been taken hears why.
        if (peer_) return TurnAway(e.peer);
        // The first caller to speak is the peer; what it said comes next.
        peer_ = e.peer;
        SetSeenAt(peer_, 0);
        if (bridge_) bridge_->Keep(peer_->address.port);
        held_ = std::move(r);
        return TransportEvent{TransportEvent::Kind::Connected, {}, AddressText(e.peer->address)};
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        if (e.peer != peer_) continue;
        peer_ = nullptr;
        TransportEvent c{TransportEvent::Kind::Closed, {}, {}};
        if (e.data == static_cast<enet_uint32>(CloseReason::Busy)) c.reason = CloseReason::Busy;
        return c;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  if (!peer_) return std::nullopt;
  CapResendWait(peer_);
  // ENet counts every datagram of this peer's connection (and zeroes the count now and then).
  if (peer_->incomingDataTotal == incomingSeen_) return std::nullopt;
  incomingSeen_ = peer_->incomingDataTotal;
  if (incomingSeen_ == 0 || peer_->state != ENET_PEER_STATE_CONNECTED) return std::nullopt;
  return TransportEvent{TransportEvent::Kind::Heard, {}, {}};
}

void EnetTransport::Close(CloseReason why) {
  if (!peer_) return;
  // Later: what is queued still goes out, then the peer hears the end.
  enet_peer_disconnect_later(peer_, static_cast<enet_uint32>(why));
  enet_host_flush(host_);
  if (bridge_) bridge_->Pump();
  if (!listening_) return;
  // A listening end forgets this peer at once, so that a later player can be taken.
  peer_ = nullptr;
}

void EnetTransport::Flush() {
  if (host_) enet_host_flush(host_);
  if (bridge_) bridge_->Pump();
}

uint16_t EnetTransport::port() const {
  if (v6Only_ && bridge_) return bridge_->playerPort();
  ENetAddress a{};
  if (!host_ || enet_socket_get_address(host_->socket, &a) != 0) return 0;
  return a.port;
}

bool ParseAddress(const std::string& text, std::string& host, uint16_t& port, std::string& error) {
  std::string rest;
  if (!text.empty() && text[0] == '[') {
    const auto close = text.find(']');
    if (close == std::string::npos) {
      error = "'" + text + "' opens a bracket it does not close";
      return false;
    }
    host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') {
      error = "'" + text + "' has something after the bracket that is not :PORT";
      return false;
    }
  } else {
    const auto colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
      error = "write an IPv6 address in brackets: [" + text + "]";
      return false;
    }
    host = text.substr(0, colon);
    if (colon != std::string::npos) rest = text.substr(colon);
  }
  if (host.empty()) {
    error = "'" + text + "' names no host";
    return false;
  }
  port = kDefaultPort;
  if (rest.empty()) return true;
  const std::string digits = rest.substr(1);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
    error = "bad port in '" + text + "': give a number from 1 to 65535";
    return false;
  }
  const long value = std::stol(digits);
  if (value < 1 || value > 65535) {
    error = "bad port in '" + text + "': give a number from 1 to 65535";
    return false;
  }
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace vorlix::net
