// The messages two networked games exchange, their byte layout, and the strict decoder that reads
// them from an untrusted peer.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorlix::net {

// The largest message of any kind, in bytes: the connection refuses anything bigger.
constexpr size_t kMaxMessageSize = 1024;
// Bumped whenever a message's layout or meaning changes; both ends must agree.
constexpr uint16_t kProtocol = 5;
constexpr uint16_t kDefaultPort = 47731;
constexpr int32_t kMaxDelay = 500;
// How far a game may run ahead of the peer's keys before it waits, by default and at most.
constexpr int32_t kDefaultWindow = 400;
constexpr int32_t kMaxWindow = 1000;
constexpr size_t kMaxVersionLength = 16;

// Sides of the game: the left well is player 0, the right well player 1.
enum class Side : uint8_t { Left = 0, Right = 1 };

// What a connection's other end comes for: to play, or only to watch the game of the one it calls.
enum class Role : uint8_t { Player = 0, Watcher = 1 };

// Sent by both ends first: who they are, and a fingerprint of the pictures and tables built into
// the program, which two games must share to play alike.
struct Hello {
  uint16_t protocol = kProtocol;
  std::string version;
  uint64_t assets = 0;
  Role role = Role::Player;
};
// Sent by the host once both hellos agree: everything that makes the two games start identically.
struct Start {
  int64_t clockReading = 0;  // the host's clock, read once for every seeding of both games
  uint16_t delay = 0;        // ms between a key and the virtual time it acts on, on both machines
  Side hostSide = Side::Left;
  uint16_t window = kDefaultWindow;  // ms a game may run ahead of the peer's keys; 0: lockstep
};
// A key of the sender's player, acting at virtual time `time` on both machines (sent inside
// Inputs).
struct Key {
  uint32_t time = 0;
  uint16_t code = 0;
  uint8_t down = 0;
};
// What a game sends many times a second over the channel that may lose, repeat or reorder
// datagrams: every key change of its player the receiver has not yet acknowledged (numbered from
// 0 in the order stamped; `first` is the number of keys[0]), how many of the receiver's keys it
// has (`ack`), its horizon, its clock when sending, and the least lateness it saw in the
// receiver's Inputs over the last second (`seen`: its clock on arrival less the sender's clock in
// them), from which the two clocks are kept together. One datagram that gets through says
// everything the lost ones said.
//
// They also carry the line's figures, measured on this channel alone (the one that resends would
// add its waits): the number of the datagram among the sender's Inputs, from which the receiver
// counts those lost; the clock stamped in the newest Inputs the sender heard from the receiver and
// how long before sending it came, from which the receiver times the round trip; and the share of
// the receiver's Inputs the sender lost over the last seconds.
constexpr size_t kMaxInputKeys = 32;  // a datagram stays within 260 bytes
constexpr uint8_t kLossUnknown = 255;
struct Inputs {
  uint32_t clock = 0;
  uint32_t horizon = 0;
  uint32_t ack = 0;
  uint32_t first = 0;
  int32_t seen = 0;
  std::vector<Key> keys;
  uint32_t number = 0;
  uint32_t echo = 0;       // 0: none heard yet
  uint16_t echoAge = 0;    // ms
  uint8_t lost = kLossUnknown;  // percent, 0 to 100
};
// The hash of the whole game as it stood at virtual time `time` (a whole second), one number for
// each part of it (see GameHash), so that two games that differ can name where.
constexpr size_t kHashParts = 10;
struct Hash {
  uint32_t time = 0;
  std::array<uint64_t, kHashParts> parts{};
};
struct Ping {
  uint32_t stamp = 0;
};
struct Pong {
  uint32_t stamp = 0;
};

// Taking up a game under way (a player back after a drop, or a watcher): every key change the game
// has applied, in order, in as many History messages as it takes, then one Resume saying where the
// game stands. The receiver plays the history from the start (the game is the same from the same
// keys) and goes on from there.
constexpr size_t kMaxHistoryKeys = 128;  // per message: 899 bytes
struct History {
  std::vector<Key> keys;
};
// A key of either side stamped but not yet acted on when the game was taken up.
struct PendingKey {
  uint32_t time = 0;
  Side side = Side::Left;
  uint16_t code = 0;
  uint8_t down = 0;
};
constexpr size_t kMaxPendingKeys = 64;  // 600 bytes with the rest of a Resume
// The longest game a catch-up replays (four hours of play), so that no peer can make the receiver
// replay for an age.
constexpr uint32_t kMaxCatchUp = 4 * 3600 * 1000;
struct Resume {
  Start start;          // what the game started from
  Side side = Side::Left;  // the side the receiver plays (a watcher plays none)
  uint32_t clock = 0;   // the clock both games take up again from
  uint32_t at = 0;      // the time the game stands at: the history holds every change up to it
  std::array<std::array<bool, 256>, 2> held{};  // the game keys each side holds at `at`
  std::vector<PendingKey> pending;              // later than `at`, in the order they act
};
// To a watcher: every key change up to `time` has been sent; the game may be shown that far.
struct Settled {
  uint32_t time = 0;
};

using Message = std::variant<Hello, Start, Hash, Ping, Pong, Inputs, History, Resume, Settled>;

std::vector<uint8_t> Encode(const Message& m);

// The layout check only: the type is known and the length and every field are what the type
// allows. `why` says what is wrong when nothing is returned. What a message means in its context
// (times, order, rate) is the session's business.
std::optional<Message> Decode(const uint8_t* data, size_t size, std::string& why);

}  // namespace vorlix::net
