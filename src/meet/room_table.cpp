// The meeting server's rules: cookies before anything is opened, rooms and their members, the
// introduction, the relay within allowances, idle rooms closed, one log line per event.
#include "room_table.h"

#include <algorithm>

#include "room_code.h"

namespace vorlix::meet {
namespace {

constexpr int64_t kMinute = 60000;
constexpr int64_t kQuietMs = 10000;
constexpr int kCodeTries = 16;

std::string Plural(uint64_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

bool RoomTable::Allowance::Take(double amount, double perMs, double most, int64_t now) {
  left = std::min(most, left + static_cast<double>(now - at) * perMs);
  at = now;
  if (left < amount) return false;
  left -= amount;
  return true;
}

RoomTable::RoomTable(const Limits& limits, const HashKey& key, std::function<uint64_t()> random, std::ostream& log)
    : limits_(limits), key_(key), random_(std::move(random)), log_(log) {}

const RoomState* RoomTable::Find(uint64_t code) const {
  const auto r = rooms_.find(code);
  return r == rooms_.end() ? nullptr : &r->second;
}

uint64_t RoomTable::CookieFor(const Endpoint& from, int64_t now) const {
  const uint64_t minute = static_cast<uint64_t>(now / kMinute);
  uint8_t text[14];
  for (int i = 0; i < 4; ++i) text[i] = static_cast<uint8_t>(from.ip >> (8 * i));
  text[4] = static_cast<uint8_t>(from.port);
  text[5] = static_cast<uint8_t>(from.port >> 8);
  for (int i = 0; i < 8; ++i) text[6 + i] = static_cast<uint8_t>(minute >> (8 * i));
  const uint64_t h = KeyedHash(key_, text, sizeof text);
  return h == 0 ? 1 : h;  // 0 means "no cookie yet"
}

bool RoomTable::CookieGood(const Endpoint& from, uint64_t cookie, int64_t now) const {
  return cookie != 0 && (cookie == CookieFor(from, now) || cookie == CookieFor(from, now - kMinute));
}

RoomTable::Address* RoomTable::AddressOf(const Endpoint& from, int64_t now) {
  auto found = addresses_.find(from.ip);
  if (found == addresses_.end()) {
    // A flood of spoofed addresses fills the table; it empties as they fall quiet (Expire).
    if (addresses_.size() >= limits_.maxAddresses) return nullptr;
    Address a;
    a.challenges = {limits_.challengesPerSecond, now};
    a.rooms = {limits_.roomsPerMinute, now};
    a.joins = {limits_.joinsPerMinute, now};
    a.relay = {limits_.relayBytesPerSecond, now};
    found = addresses_.emplace(from.ip, a).first;
  }
  found->second.lastSeen = now;
  return &found->second;
}

void RoomTable::Complain(const Endpoint& from, Address* a, int64_t now, const std::string& kind, const std::string& detail) {
  if (!a) return;
  // Lines of one kind are held back; a new kind is told.
  if (now < a->quietUntil && kind == a->lastKind) {
    ++a->heldBack;
    return;
  }
  a->lastKind = kind;
  log_ << EndpointText(from) << ": " << kind << detail;
  if (a->heldBack > 0) log_ << " (and " << Plural(a->heldBack, "line", "lines") << " about it held back)";
  log_ << '\n';
  a->quietUntil = now + kQuietMs;
  a->heldBack = 0;
}

void RoomTable::Refuse(const Endpoint& from, Refusal why, const std::string& kind, const std::string& detail, Address& a,
                       int64_t now, std::vector<Outgoing>& out) {
  ++counts_.refused;
  out.push_back({from, EncodeMeet(Refused{why})});
  Complain(from, &a, now, kind, detail);
}

void RoomTable::Receive(const Endpoint& from, const uint8_t* data, size_t size, int64_t now, std::vector<Outgoing>& out) {
  ++counts_.datagrams;
  Address* a = AddressOf(from, now);
  if (!a) {
    ++counts_.malformed;
    return;
  }
  std::string why;
  const auto m = DecodeMeet(data, size, why);
  if (!m) {
    ++counts_.malformed;
    Complain(from, a, now, "dropped a malformed datagram: ", why);
    return;
  }
  const auto member = members_.find(from);
  if (member != members_.end()) {
    rooms_[member->second.code].lastHeard = now;
    member->second.lastHeard = now;
  }
  if (const auto* c = std::get_if<Create>(&*m)) {
    if (Confirmed(from, c->cookie, size, *a, now, out)) DoCreate(from, *a, now, out);
  } else if (const auto* j = std::get_if<Join>(&*m)) {
    if (Confirmed(from, j->cookie, size, *a, now, out)) DoJoin(from, j->code, Role::Guest, *a, now, out);
  } else if (const auto* w = std::get_if<Watch>(&*m)) {
    if (Confirmed(from, w->cookie, size, *a, now, out)) DoJoin(from, w->code, Role::Spectator, *a, now, out);
  } else if (std::holds_alternative<Keep>(*m)) {
    if (member == members_.end()) {
      Complain(from, a, now, "dropped a keep from an address in no room");
      return;
    }
    const RoomState& r = rooms_[member->second.code];
    if (r.guest.port != 0 && r.host.port != 0 && member->second.role != Role::Spectator)
      Introduce(r, out, member->second.role == Role::Host, member->second.role == Role::Guest);
  } else if (const auto* relay = std::get_if<Relay>(&*m)) {
    DoRelay(from, relay->carried, *a, now, out);
  } else if (const auto* watch = std::get_if<WatchRelay>(&*m)) {
    DoWatchRelay(from, *watch, *a, now, out);
  } else if (std::holds_alternative<Vacate>(*m)) {
    DoVacate(from, *a, now, out);
  } else if (std::holds_alternative<Leave>(*m)) {
    if (member == members_.end()) {
      Complain(from, a, now, "dropped a leave from an address in no room");
      return;
    }
    Forget(from, out);
  } else {
    ++counts_.malformed;
    Complain(from, a, now, "dropped a datagram that only a server or a game sends");
  }
}

bool RoomTable::Confirmed(const Endpoint& from, uint64_t cookie, size_t size, Address& a, int64_t now,
                          std::vector<Outgoing>& out) {
  if (CookieGood(from, cookie, now)) return true;
  if (cookie != 0) Complain(from, &a, now, "a cookie that is not this address's, challenged again");
  if (!a.challenges.Take(1, limits_.challengesPerSecond / 1000, limits_.challengesPerSecond, now)) {
    Complain(from, &a, now, "dropped a request over the allowance of challenges");
    return false;
  }
  ++counts_.challenges;
  std::vector<uint8_t> challenge = EncodeMeet(Challenge{CookieFor(from, now)});
  // The request was padded for this: an unconfirmed address never gets more than it sent.
  if (challenge.size() <= size) out.push_back({from, std::move(challenge)});
  return false;
}

void RoomTable::DoCreate(const Endpoint& from, Address& a, int64_t now, std::vector<Outgoing>& out) {
  const auto member = members_.find(from);
  if (member != members_.end() && member->second.role == Role::Host) {
    // The answer was lost: the same room again.
    out.push_back({from, EncodeMeet(Room{member->second.code, Role::Host})});
    return;
  }
  if (!a.rooms.Take(1, limits_.roomsPerMinute / kMinute, limits_.roomsPerMinute, now))
    return Refuse(from, Refusal::TooMany, "refused a room: over the allowance of rooms", "", a, now, out);
  if (rooms_.size() >= limits_.maxRooms)
    return Refuse(from, Refusal::ServerFull, "refused a room: the server is full with ", Plural(rooms_.size(), "room", "rooms"), a,
                  now, out);
  uint64_t code = 0;
  for (int i = 0; i < kCodeTries; ++i) {
    code = NewCode(random_);
    if (!rooms_.count(code)) break;
  }
  if (rooms_.count(code)) return Refuse(from, Refusal::ServerFull, "refused a room: no free code found", "", a, now, out);
  if (member != members_.end()) Forget(from, out);
  RoomState r;
  r.code = code;
  r.host = from;
  r.token = random_();
  r.created = now;
  r.lastHeard = now;
  rooms_.emplace(code, r);
  members_[from] = {code, Role::Host};
  out.push_back({from, EncodeMeet(Room{code, Role::Host})});
  log_ << "room " << CodeText(code) << ": opened by " << EndpointText(from) << " (" << Plural(rooms_.size(), "room", "rooms")
       << ")\n";
}

void RoomTable::DoJoin(const Endpoint& from, uint64_t code, Role role, Address& a, int64_t now, std::vector<Outgoing>& out) {
  const auto member = members_.find(from);
  if (member != members_.end() && member->second.code == code) {
    // Already in: the answer was lost. Whatever it asked, it keeps its place.
    const Role had = member->second.role;
    out.push_back({from, EncodeMeet(Room{code, had})});
    const RoomState& r = rooms_[code];
    if (had != Role::Spectator && r.host.port != 0 && r.guest.port != 0)
      Introduce(r, out, had == Role::Host, had == Role::Guest);
    return;
  }
  const char* what = role == Role::Guest ? "join" : "watch";
  if (!a.joins.Take(1, limits_.joinsPerMinute / kMinute, limits_.joinsPerMinute, now))
    return Refuse(from, Refusal::TooMany, std::string("refused a ") + what + ": over the allowance of joins", "", a, now, out);
  const auto found = rooms_.find(code);
  if (found == rooms_.end())
    return Refuse(from, Refusal::NoRoom, std::string("refused a ") + what + ": no room ", CodeText(code), a, now, out);
  RoomState& r = found->second;
  if (role == Role::Guest) {
    // The guest's seat, or the host's after its player's line dropped.
    const Role seat = r.guest.port == 0 ? Role::Guest : Role::Host;
    Endpoint& at = seat == Role::Guest ? r.guest : r.host;
    if (at.port != 0)
      return Refuse(from, Refusal::Full, "refused a join: both players are in room ", CodeText(code), a, now, out);
    if (member != members_.end()) Forget(from, out);  // another room's, never this one
    const bool rejoin = r.vacated >= 0;
    at = from;
    members_[from] = {code, seat, 0, now};
    if (rejoin) {
      // Punches of the old pair must not pass for the new one's.
      const uint64_t old = r.token;
      while (r.token == old) r.token = random_();
      r.vacated = -1;
    }
    const Endpoint& other = seat == Role::Guest ? r.host : r.guest;
    out.push_back({from, EncodeMeet(Room{code, seat})});
    Introduce(r, out, true, true);
    log_ << "room " << CodeText(code) << ": " << EndpointText(from)
         << (rejoin ? (seat == Role::Host ? " rejoined in the host's seat" : " rejoined in the guest's seat") : " joined")
         << ", introduced to " << EndpointText(other) << '\n';
    return;
  }
  const size_t cap = std::min<size_t>(limits_.spectators, 255);
  if (r.spectators.size() >= cap)
    return Refuse(from, Refusal::Full, "refused a watch: all spectators' places are taken in room ", CodeText(code), a, now, out);
  if (member != members_.end()) Forget(from, out);
  // The next free slot round from the last given, so that a slot just freed is taken last.
  uint8_t slot = r.lastSlot;
  do slot = static_cast<uint8_t>(slot % cap + 1);
  while (r.spectators.count(slot));
  r.lastSlot = slot;
  r.spectators[slot] = from;
  members_[from] = {code, Role::Spectator, slot, now};
  out.push_back({from, EncodeMeet(Room{code, Role::Spectator})});
  log_ << "room " << CodeText(code) << ": " << EndpointText(from) << " watches in slot " << int{slot} << " ("
       << Plural(r.spectators.size(), "spectator", "spectators") << ")\n";
}

void RoomTable::Introduce(const RoomState& r, std::vector<Outgoing>& out, bool toHost, bool toGuest) {
  if (toHost) out.push_back({r.host, EncodeMeet(Peer{r.guest, r.token})});
  if (toGuest) out.push_back({r.guest, EncodeMeet(Peer{r.host, r.token})});
}

bool RoomTable::RelayAllowed(const Endpoint& from, size_t size, Address& a, int64_t now) {
  if (a.relay.Take(static_cast<double>(size), limits_.relayBytesPerSecond / 1000, limits_.relayBytesPerSecond, now))
    return true;
  ++counts_.relayDropped;
  Complain(from, &a, now, "dropped relays over the allowance of bytes a second");
  return false;
}

void RoomTable::DoRelay(const Endpoint& from, const std::vector<uint8_t>& carried, Address& a, int64_t now,
                        std::vector<Outgoing>& out) {
  const auto member = members_.find(from);
  if (member == members_.end()) {
    ++counts_.relayDropped;
    return Complain(from, &a, now, "dropped a relay from an address that plays in no room");
  }
  RoomState& r = rooms_[member->second.code];
  if (member->second.role == Role::Spectator) {
    if (r.host.port == 0) {
      ++counts_.relayDropped;
      return Complain(from, &a, now, "dropped a spectator's relay: the host's seat is empty in room ", CodeText(r.code));
    }
    if (!RelayAllowed(from, carried.size() + kHeaderSize, a, now)) return;
    if (!member->second.relayed) {
      member->second.relayed = true;
      log_ << "room " << CodeText(r.code) << ": relaying between spectator " << EndpointText(from) << " in slot "
           << int{member->second.slot} << " and " << EndpointText(r.host) << '\n';
    }
    ++r.spectatorDatagrams;
    ++counts_.spectatorDatagrams;
    // One byte larger than what came in, and to the room's host: never back to the sender.
    out.push_back({r.host, EncodeMeet(WatchRelayed{member->second.slot, carried})});
    return;
  }
  const Endpoint& other = member->second.role == Role::Host ? r.guest : r.host;
  if (other.port == 0) {
    ++counts_.relayDropped;
    return Complain(from, &a, now, "dropped a relay in a room with one player: ", CodeText(r.code));
  }
  if (!RelayAllowed(from, carried.size() + kHeaderSize, a, now)) return;
  if (r.relayedDatagrams == 0)
    log_ << "room " << CodeText(r.code) << ": relaying between " << EndpointText(r.host) << " and "
         << EndpointText(r.guest) << '\n';
  ++r.relayedDatagrams;
  r.relayedBytes += carried.size();
  ++counts_.relayedDatagrams;
  out.push_back({other, EncodeMeet(Relayed{carried})});
}

void RoomTable::DoWatchRelay(const Endpoint& from, const WatchRelay& w, Address& a, int64_t now,
                             std::vector<Outgoing>& out) {
  const auto member = members_.find(from);
  if (member == members_.end() || member->second.role != Role::Host) {
    ++counts_.relayDropped;
    return Complain(from, &a, now, "dropped a relay for a spectator from an address not in a host's seat");
  }
  RoomState& r = rooms_[member->second.code];
  const auto spectator = r.spectators.find(w.slot);
  if (spectator == r.spectators.end()) {
    ++counts_.relayDropped;
    return Complain(from, &a, now, "dropped a relay for an empty spectator slot: ",
                    std::to_string(w.slot) + " in room " + CodeText(r.code));
  }
  if (!RelayAllowed(from, w.carried.size() + kHeaderSize + 1, a, now)) return;
  ++r.spectatorDatagrams;
  ++counts_.spectatorDatagrams;
  out.push_back({spectator->second, EncodeMeet(Relayed{w.carried})});
}

void RoomTable::DoVacate(const Endpoint& from, Address& a, int64_t now, std::vector<Outgoing>& out) {
  const auto member = members_.find(from);
  // The player whose Vacate came second learns that the room is no longer its own.
  if (member == members_.end())
    return Refuse(from, Refusal::NoRoom, "refused a vacate from an address that plays in no room", "", a, now, out);
  if (member->second.role == Role::Spectator)
    return Complain(from, &a, now, "dropped a vacate from a spectator in room ", CodeText(member->second.code));
  RoomState& r = rooms_[member->second.code];
  Endpoint& other = member->second.role == Role::Host ? r.guest : r.host;
  if (other.port == 0)
    return Complain(from, &a, now, "dropped a vacate: the other seat is already empty in room ", CodeText(r.code));
  log_ << "room " << CodeText(r.code) << ": " << EndpointText(from) << " lost " << EndpointText(other) << "; "
       << (member->second.role == Role::Host ? "the guest's" : "the host's") << " seat waits "
       << limits_.rejoinMs / 1000 << " s for a rejoin\n";
  members_.erase(other);
  other = {};
  r.vacated = now;
}

void RoomTable::Forget(const Endpoint& e, std::vector<Outgoing>& out, const std::string& how) {
  const auto member = members_.find(e);
  if (member == members_.end()) return;
  const Member m = member->second;
  members_.erase(member);
  RoomState& r = rooms_[m.code];
  if (m.role == Role::Spectator) {
    r.spectators.erase(m.slot);
    log_ << "room " << CodeText(r.code) << ": spectator " << EndpointText(e) << " " << how << ", slot " << int{m.slot}
         << " free\n";
    return;
  }
  // A player gone closes the room; whoever else is in it hears why.
  for (const auto& [slot, other] : r.spectators) out.push_back({other, EncodeMeet(Refused{Refusal::PeerLeft})});
  const Endpoint other = m.role == Role::Host ? r.guest : r.host;
  if (other.port != 0) out.push_back({other, EncodeMeet(Refused{Refusal::PeerLeft})});
  Close(m.code, EndpointText(e) + " " + how);
}

void RoomTable::Close(uint64_t code, const std::string& why) {
  const auto found = rooms_.find(code);
  if (found == rooms_.end()) return;
  const RoomState& r = found->second;
  for (const Endpoint& e : {r.host, r.guest})
    if (e.port != 0) members_.erase(e);
  for (const auto& [slot, e] : r.spectators) members_.erase(e);
  log_ << "room " << CodeText(code) << ": closed, " << why << "; " << Plural(r.relayedDatagrams, "datagram", "datagrams")
       << " relayed (" << r.relayedBytes << " bytes)";
  if (r.spectatorDatagrams > 0) log_ << ", " << r.spectatorDatagrams << " to and from spectators";
  log_ << '\n';
  rooms_.erase(found);
}

void RoomTable::Expire(int64_t now) {
  std::vector<std::pair<Endpoint, int64_t>> silent;
  for (const auto& [e, m] : members_)
    if (m.role == Role::Spectator && now - m.lastHeard > limits_.idleMs) silent.emplace_back(e, now - m.lastHeard);
  std::vector<Outgoing> none;  // a spectator's going tells nobody
  for (const auto& [e, quiet] : silent) Forget(e, none, "silent for " + std::to_string(quiet / 1000) + " s");
  std::vector<std::pair<uint64_t, std::string>> closing;
  for (const auto& [code, r] : rooms_) {
    if (now - r.lastHeard > limits_.idleMs)
      closing.emplace_back(code, "idle for " + std::to_string((now - r.lastHeard) / 1000) + " s");
    else if (r.vacated >= 0 && now - r.vacated > limits_.rejoinMs)
      closing.emplace_back(code, "nobody rejoined within " + std::to_string(limits_.rejoinMs / 1000) + " s");
  }
  for (const auto& [code, why] : closing) Close(code, why);
  std::erase_if(addresses_, [&](const auto& a) { return now - a.second.lastSeen > kMinute; });
}

}  // namespace vorlix::meet
