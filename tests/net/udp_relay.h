// A UDP relay on loopback for tests: it carries datagrams between one client and a server, late,
// lossy and out of order as asked, from a seeded generator so that a run can be repeated.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vorlix::net::testing {

struct Impairment {
  int32_t delay = 0;    // ms added to every datagram, each way
  int32_t jitter = 0;   // ms of extra delay drawn uniformly per datagram: later ones overtake
  int32_t dropPercent = 0;
  uint32_t seed = 1;
};

class UdpRelay {
 public:
  // Listens on 127.0.0.1 at a free port and forwards to 127.0.0.1:serverPort.
  UdpRelay(uint16_t serverPort, Impairment how);
  ~UdpRelay();
  bool ok() const { return front_ >= 0 && back_ >= 0; }
  uint16_t port() const { return port_; }
  // Moves what has arrived and what is due, without waiting; `now` in ms of a steady clock.
  void Pump(int64_t now);
  int64_t carried() const { return carried_; }
  int64_t dropped() const { return dropped_; }
  int64_t overtaken() const { return overtaken_; }

 private:
  struct Datagram {
    int64_t due;
    uint64_t order;
    bool toServer;
    std::vector<uint8_t> bytes;
  };
  void Receive(int socket, bool toServer, int64_t now);

  Impairment how_;
  std::mt19937 random_;
  int front_ = -1;  // where the client sends
  int back_ = -1;   // from where the server is reached
  uint16_t port_ = 0;
  uint16_t serverPort_ = 0;
  bool haveClient_ = false;
  uint32_t clientHost_ = 0;
  uint16_t clientPort_ = 0;
  std::vector<Datagram> queue_;
  uint64_t order_ = 0;
  uint64_t lastSent_[2] = {0, 0};
  int64_t carried_ = 0, dropped_ = 0, overtaken_ = 0;
};

}  // namespace vorlix::net::testing
