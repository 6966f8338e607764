// A game's side of a meeting, without a socket: it asks the server for a room (or to join one),
// learns the other player's address, punches a way through both routers, and falls back on the
// server's relay when no punch is answered in time. The caller feeds it every datagram of its one
// UDP socket and sends what it hands back; the game's own datagrams go through Wrap and come out
// of Receive.
//
//   Rendezvous r(Rendezvous::Ask::Create, 0, server, {});
//   r.Tick(now, out);                           // requests, keeps, punches that are due
//   auto game = r.Receive(from, data, size, now, out);   // a game datagram, or nothing
//   if (r.ready()) out.push_back(*r.Wrap(gameBytes));    // to the peer, directly or relayed
//
// Rules:
// - Everything is sent from the one socket the server saw, so that the routers' mappings made for
//   the server serve the direct way too.
// - Punches carry the room's token from the server; a punch with another token, or a game
//   datagram from an address that is neither the peer nor the server, is dropped. A punch is
//   answered to wherever it came from (the peer's router may map it elsewhere than the server saw).
// - The way is direct once an answer to a punch arrives; relayed when none has within
//   `punchMs` of the introduction. Either way, game datagrams are taken from both ways, so that
//   the two ends need not have chosen alike.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "endpoint.h"
#include "meet_message.h"
#include "room_table.h"

namespace vorlix::meet {

struct RendezvousOptions {
  int64_t resendMs = 500;        // a request unanswered for this long goes again
  int64_t giveUpMs = 10000;      // the server silent this long after the first request: failed
  int64_t waitKeepMs = 1000;     // keeps while waiting for the other player
  int64_t keepMs = 10000;        // keeps once introduced
  int64_t punchEveryMs = 100;
  int64_t punchMs = 3000;        // no answer to a punch for this long: the relay
};

class Rendezvous {
 public:
  enum class Ask { Create, Join, Watch };
  enum class Phase { Asking, Waiting, Punching, Direct, Relayed, Failed };

  Rendezvous(Ask ask, uint64_t code, const Endpoint& server, const RendezvousOptions& o);

  void Tick(int64_t now, std::vector<Outgoing>& out);
  // A datagram that arrived from `from`: the game's bytes when it carries some for the game.
  std::optional<std::vector<uint8_t>> Receive(const Endpoint& from, const uint8_t* data, size_t size, int64_t now,
                                              std::vector<Outgoing>& out);
  // A game datagram on its way to the peer, or nothing while no way is chosen.
  std::optional<Outgoing> Wrap(const std::vector<uint8_t>& game) const;
  // Tells the server this end is leaving.
  Outgoing Leave() const { return {server_, EncodeMeet(meet::Leave{})}; }

  Phase phase() const { return phase_; }
  bool ready() const { return phase_ == Phase::Direct || phase_ == Phase::Relayed; }
  bool haveCode() const { return haveRoom_; }
  uint64_t code() const { return code_; }
  Role role() const { return role_; }
  const Endpoint& peer() const { return peer_; }
  // Why the meeting failed, as a player reads it.
  const std::string& failure() const { return failure_; }
  // What the meeting is doing, for the window's caption.
  std::string Status() const;

 private:
  void Request(int64_t now, std::vector<Outgoing>& out);
  void Fail(const std::string& why);

  Ask ask_;
  uint64_t code_;
  Endpoint server_;
  RendezvousOptions o_;
  Phase phase_ = Phase::Asking;
  bool haveRoom_ = false;
  Role role_ = Role::Host;
  uint64_t cookie_ = 0;
  int64_t firstAsked_ = -1;
  int64_t lastAsked_ = 0;
  int64_t lastKeep_ = 0;
  Endpoint peer_;
  std::set<Endpoint> heardFrom_;  // addresses whose punch carried the token
  uint64_t token_ = 0;
  int64_t introduced_ = 0;
  int64_t lastPunch_ = 0;
  std::string failure_;
};

}  // namespace vorlix::meet
