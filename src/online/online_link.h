// The way to a game met through a meeting server, under the game's own ENet connection: one public
// UDP socket carries the meeting, the punches and then the game's datagrams, straight to the peer
// or wrapped for the server's relay; ENet talks to a loopback socket of this link and never knows.
//
//   auto link = OnlineLink::Open("meet.example.org", 47732, Rendezvous::Ask::Create, 0, {}, error);
//   auto enet = EnetTransport::Listen(0, error, "127.0.0.1");       // the one who created the room
//   link->SetGamePort(enet->port());
//   // or, joining: EnetTransport::Connect("127.0.0.1", link->loopbackPort(), error)
//   for (;;) { link->Pump(now); session.Step(now); enet->Flush(); link->Pump(now); }
//
// Rules:
// - Only datagrams from the game's own ENet socket on loopback go out (the host's: the port set;
//   the guest's: the first one heard); strangers on loopback are dropped.
// - Game datagrams sent before a way is chosen wait (a few, the latest kept) and go once it is.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "rendezvous.h"
#include "udp_socket.h"

namespace vorlix::online {

class OnlineLink {
 public:
  static std::unique_ptr<OnlineLink> Open(const std::string& server, uint16_t port, meet::Rendezvous::Ask ask,
                                          uint64_t code, const meet::RendezvousOptions& o, std::string& error);

  // Reads both sockets, moves what they hold on, and sends what the meeting has due at `now` (ms).
  void Pump(int64_t now);
  // Tells the server this end leaves the room.
  void Leave();
  // Waits up to `ms` for a datagram on either socket.
  void Wait(int ms) const;

  void SetGamePort(uint16_t port);
  uint16_t loopbackPort() const { return loopback_.port(); }
  const meet::Rendezvous& meeting() const { return meeting_; }
  // Game datagrams carried each way, for the tests' figures.
  uint64_t gameOut() const { return gameOut_; }
  uint64_t gameIn() const { return gameIn_; }

 private:
  OnlineLink(const meet::Endpoint& server, meet::Rendezvous::Ask ask, uint64_t code, const meet::RendezvousOptions& o)
      : meeting_(ask, code, server, o) {}
  void SendAll(std::vector<meet::Outgoing>& out);

  meet::Rendezvous meeting_;
  UdpSocket public_, loopback_;
  meet::Endpoint game_;  // the game's ENet socket on loopback (port 0: not known yet)
  std::deque<std::vector<uint8_t>> waiting_;
  uint64_t gameOut_ = 0, gameIn_ = 0;
};

}  // namespace vorlix::online
