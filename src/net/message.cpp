// Byte layout of the messages: one type byte, then fixed little-endian fields; a hello carries a
// short printable version text.
#include "message.h"

#include <cstring>

namespace vorlix::net {
namespace {

// Types 3 and 4 were single keys and horizons of an older protocol, never to be reused.
enum Type : uint8_t {
  kHello = 1, kStart = 2, kHash = 5, kPing = 6, kPong = 7, kInputs = 8, kHistory = 9, kResume = 10, kSettled = 11
};
// Four bytes that follow the type byte of every hello; Decode compares them before reading
// anything else, so a greeting from another program is refused with its own reason.
constexpr uint8_t kMagic[4] = {'V', 'R', 'L', 'X'};

// Builds one message: the type byte first, then each field appended in call order with nothing
// between, so the order of Put calls is the layout and must match what Decode reads.
class Writer {
 public:
  explicit Writer(uint8_t type) { bytes_.push_back(type); }
  template <typename T>
  Writer& Put(T v) {
    // Widening to 64 bits and taking the low sizeof(T) bytes writes signed values as two's
    // complement, low byte first: an int32_t of -2 becomes FE FF FF FF.
    const auto u = static_cast<uint64_t>(v);
    for (size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
  }
  Writer& Raw(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  // Moves the buffer out, leaving the writer empty, so each writer yields one message.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Get and Skip do no bounds checks: every caller in Decode first makes sure, from the message
// size, that the bytes it is about to read are there.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
  template <typename T>
  T Get() {
    uint64_t u = 0;
    // Bytes are assembled low first and the cast back to T truncates, so FE FF FF FF read as
    // int32_t gives -2 again.
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<uint64_t>(p_[i]) << (8 * i);
    p_ += sizeof(T);
    left_ -= sizeof(T);
    return static_cast<T>(u);
  }
  const uint8_t* Skip(size_t n) {
    const uint8_t* at = p_;
    p_ += n;
    left_ -= n;
    return at;
  }
  size_t left() const { return left_; }

 private:
  const uint8_t* p_;
  size_t left_;
};

// Exact sizes of the fixed-size messages, type byte included.
constexpr size_t kStartSize = 1 + 8 + 2 + 1 + 2;
// Type plus one 32-bit stamp, shared by Ping, Pong and Settled.
constexpr size_t kStampSize = 1 + 4;
// Type, a 32-bit time and ten 64-bit parts: 85 bytes.
constexpr size_t kHashSize = 1 + 4 + 8 * kHashParts;
// Type, magic, protocol and the version's length byte: the least a hello must hold before its
// version text can be read.
constexpr size_t kHelloHead = 1 + 4 + 2 + 1;
// Type, the five 32-bit fields clock, horizon, ack, first and seen, and the key count: 22 bytes.
constexpr size_t kInputsHead = 1 + 4 * 5 + 1;
constexpr size_t kInputKey = 4 + 2 + 1;
// Number, echo, echoAge and lost after the keys; at 32 keys an Inputs is 22 + 224 + 11 = 257
// bytes.
constexpr size_t kInputsTail = 4 + 4 + 2 + 1;
// Type and a 16-bit key count; 128 keys give 3 + 896 = 899 bytes.
constexpr size_t kHistoryHead = 1 + 2;
// Type, the 13 bytes of a start, side, clock, at, two 32-byte held bitmaps and the pending count:
// 88 bytes; 64 pending keys of 8 bytes bring it to 600.
constexpr size_t kResumeHead = 1 + (8 + 2 + 1 + 2) + 1 + 4 + 4 + 64 + 1;
constexpr size_t kPendingKey = 4 + 1 + 2 + 1;

// The start's fields, shared by Start and Resume.
void PutStart(Writer& w, const Start& s) {
  // Thirteen bytes in this order (8, 2, 1, 2), which GetStart and kStartSize must follow.
  w.Put(s.clockReading).Put(s.delay).Put(static_cast<uint8_t>(s.hostSide)).Put(s.window);
}
// Reads all thirteen bytes before checking any, then checks window, delay and side in that order
// and reports only the first that fails.
bool GetStart(Reader& r, Start& s, std::string& why) {
  s.clockReading = r.Get<int64_t>();
  s.delay = r.Get<uint16_t>();
  const uint8_t side = r.Get<uint8_t>();
  s.window = r.Get<uint16_t>();
  if (s.window > kMaxWindow) {
    why = "a window of " + std::to_string(s.window) + " ms, more than " + std::to_string(kMaxWindow);
    return false;
  }
  if (s.delay > kMaxDelay) {
    why = "a delay of " + std::to_string(s.delay) + " ms, more than " + std::to_string(kMaxDelay);
    return false;
  }
  if (side > 1) {
    why = "a side " + std::to_string(side) + " that is neither left nor right";
    return false;
  }
  s.hostSide = static_cast<Side>(side);
  return true;
}
// A key as Inputs and History carry it.
Key GetKey(Reader& r) {
  // Seven bytes in the order the encoder writes them; the fields are checked by KeyFields and by
  // the caller's ordering rules.
  Key k;
  k.time = r.Get<uint32_t>();
  k.code = r.Get<uint16_t>();
  k.down = r.Get<uint8_t>();
  return k;
}
// A key's code and state, as every message carrying keys checks them.
bool KeyFields(uint16_t code, uint8_t down, std::string& why) {
  // Codes are kept to 0–255, the width of the held tables, and down to 0 or 1.
  if (code > 255) {
    why = "key code " + std::to_string(code) + ", beyond 255";
    return false;
  }
  if (down > 1) {
    why = "a key that is neither pressed nor released";
    return false;
  }
  return true;
}

}  // namespace

// One overload per alternative of Message; std::visit calls the one for the alternative the
// variant holds.
std::vector<uint8_t> Encode(const Message& m) {
  struct Visitor {
    std::vector<uint8_t> operator()(const Hello& h) const {
      Writer w(kHello);
      // Hello layout: type, magic, protocol, version length, version bytes, assets, role.
      w.Raw(kMagic, sizeof kMagic).Put(h.protocol).Put(static_cast<uint8_t>(h.version.size()));
      return w.Raw(h.version.data(), h.version.size()).Put(h.assets).Put(static_cast<uint8_t>(h.role)).Take();
    }
    std::vector<uint8_t> operator()(const Start& s) const {
      Writer w(kStart);
      PutStart(w, s);
      return w.Take();
    }
    std::vector<uint8_t> operator()(const Hash& h) const {
      Writer w(kHash);
      w.Put(h.time);
      for (const uint64_t part : h.parts) w.Put(part);
      return w.Take();
    }
    std::vector<uint8_t> operator()(const Ping& p) const { return Writer(kPing).Put(p.stamp).Take(); }
    std::vector<uint8_t> operator()(const Pong& p) const { return Writer(kPong).Put(p.stamp).Take(); }
    std::vector<uint8_t> operator()(const Inputs& in) const {
      Writer w(kInputs);
      // The count goes out as one byte; Decode refuses any above kMaxInputKeys.
      w.Put(in.clock).Put(in.horizon).Put(in.ack).Put(in.first).Put(in.seen).Put(static_cast<uint8_t>(in.keys.size()));
      for (const Key& k : in.keys) w.Put(k.time).Put(k.code).Put(k.down);
      w.Put(in.number).Put(in.echo).Put(in.echoAge).Put(in.lost);
      return w.Take();
    }
    std::vector<uint8_t> operator()(const History& h) const {
      Writer w(kHistory);
      w.Put(static_cast<uint16_t>(h.keys.size()));
      for (const Key& k : h.keys) w.Put(k.time).Put(k.code).Put(k.down);
      return w.Take();
    }
    std::vector<uint8_t> operator()(const Resume& r) const {
      Writer w(kResume);
      PutStart(w, r.start);
      w.Put(static_cast<uint8_t>(r.side)).Put(r.clock).Put(r.at);
      // Each side's 256 held flags go out as 32 bytes, bit b of byte n standing for code n * 8 +
      // b: code 65 is bit 1 of byte 8, value 0x02.
      for (const auto& side : r.held)
        for (size_t byte = 0; byte < 32; ++byte) {
          uint8_t bits = 0;
          for (size_t bit = 0; bit < 8; ++bit)
            if (side[byte * 8 + bit]) bits = static_cast<uint8_t>(bits | (1u << bit));
          w.Put(bits);
        }
      w.Put(static_cast<uint8_t>(r.pending.size()));
      // A pending key puts its side before its code, unlike a Key, so kPendingKey is 8 bytes.
      for (const PendingKey& k : r.pending) w.Put(k.time).Put(static_cast<uint8_t>(k.side)).Put(k.code).Put(k.down);
      return w.Take();
    }
    std::vector<uint8_t> operator()(const Settled& s) const { return Writer(kSettled).Put(s.time).Take(); }
  };
  return std::visit(Visitor{}, m);
}

// Every branch checks the length before reading, so a short or oversized message is refused
// without reading past it.
std::optional<Message> Decode(const uint8_t* data, size_t size, std::string& why) {
  if (size == 0) {
    why = "an empty message";
    return std::nullopt;
  }
  // True only on an exact size; otherwise the reason picks "a" or "an" from the name's first
  // letter, as in "an inputs message of 30 bytes instead of 47".
  const auto sized = [&](size_t want, const char* name) {
    if (size == want) return true;
    why = (std::string("aeiou").find(name[0]) == std::string::npos ? "a " : "an ") + std::string(name) + " message of " + std::to_string(size) + " bytes instead of " + std::to_string(want);
    return false;
  };
  // The reader starts after the type byte, so its left() is size - 1.
  Reader r(data + 1, size - 1);
  switch (data[0]) {
    case kHello: {
      if (size < kHelloHead || std::memcmp(data + 1, kMagic, sizeof kMagic) != 0) {
        why = "a greeting that is not from vorlix";
        return std::nullopt;
      }
      r.Skip(sizeof kMagic);
      Hello h;
      h.protocol = r.Get<uint16_t>();
      const size_t length = r.Get<uint8_t>();
      // Another protocol's greeting is read as far as its version, which the refusal names; its
      // tail is that protocol's business.
      const size_t tail = h.protocol == kProtocol ? sizeof h.assets + 1 : 0;
      // For this protocol the rest must be exactly the version plus 8 asset bytes and the role
      // byte: a version of 3 characters needs 12 bytes left, 20 in all. For another protocol the
      // version need only fit.
      if (length == 0 || length > kMaxVersionLength || r.left() < length + tail ||
          (h.protocol == kProtocol && r.left() != length + tail)) {
        why = "a greeting whose version text has a wrong length";
        return std::nullopt;
      }
      const auto* text = r.Skip(length);
      for (size_t i = 0; i < length; ++i) {
        // Only 0x21 to 0x7E pass, so spaces and control bytes are refused.
        if (text[i] < 0x21 || text[i] > 0x7E) {
          why = "a greeting whose version is not printable text";
          return std::nullopt;
        }
      }
      h.version.assign(reinterpret_cast<const char*>(text), length);
      // A greeting of another protocol keeps the default assets and role; only its protocol and
      // version are meaningful to the caller.
      if (tail) {
        h.assets = r.Get<uint64_t>();
        const uint8_t role = r.Get<uint8_t>();
        if (role > 1) {
          why = "a greeting of role " + std::to_string(role) + ", neither a player nor a watcher";
          return std::nullopt;
        }
        h.role = static_cast<Role>(role);
      }
      return h;
    }
    case kStart: {
      if (!sized(kStartSize, "start")) return std::nullopt;
      Start s;
      if (!GetStart(r, s, why)) return std::nullopt;
      return s;
    }
    case kHash: {
      if (!sized(kHashSize, "hash")) return std::nullopt;
      Hash h;
      h.time = r.Get<uint32_t>();
      for (uint64_t& part : h.parts) part = r.Get<uint64_t>();
      return h;
    }
    case kPing:
      if (!sized(kStampSize, "ping")) return std::nullopt;
      return Ping{r.Get<uint32_t>()};
    case kPong:
      if (!sized(kStampSize, "pong")) return std::nullopt;
      return Pong{r.Get<uint32_t>()};
    case kInputs: {
      // The head is checked first so the count can be read; the exact size then follows from it: 2
      // keys need 22 + 14 + 11 = 47 bytes.
      if (size < kInputsHead) {
        why = "an inputs message of " + std::to_string(size) + " bytes, shorter than its head";
        return std::nullopt;
      }
      Inputs in;
      in.clock = r.Get<uint32_t>();
      in.horizon = r.Get<uint32_t>();
      in.ack = r.Get<uint32_t>();
      in.first = r.Get<uint32_t>();
      in.seen = r.Get<int32_t>();
      const size_t count = r.Get<uint8_t>();
      if (count > kMaxInputKeys) {
        why = "an inputs message of " + std::to_string(count) + " keys, more than " + std::to_string(kMaxInputKeys);
        return std::nullopt;
      }
      if (!sized(kInputsHead + count * kInputKey + kInputsTail, "inputs")) return std::nullopt;
      for (size_t i = 0; i < count; ++i) {
        const Key k = GetKey(r);
        if (!KeyFields(k.code, k.down, why)) return std::nullopt;
        // Times must not decrease (equal times pass) and none may lie beyond the message's own
        // horizon.
        if ((!in.keys.empty() && k.time < in.keys.back().time) || k.time > in.horizon) {
          why = "inputs whose key at " + std::to_string(k.time) + " ms is out of order or past its horizon";
          return std::nullopt;
        }
        in.keys.push_back(k);
      }
      // first + count must fit in 32 bits: with 3 keys, a first of 0xFFFFFFFD is refused because
      // the numbers would pass 0xFFFFFFFF.
      if (in.first > UINT32_MAX - count) {
        why = "inputs numbered beyond the count of keys";
        return std::nullopt;
      }
      in.number = r.Get<uint32_t>();
      in.echo = r.Get<uint32_t>();
      in.echoAge = r.Get<uint16_t>();
      in.lost = r.Get<uint8_t>();
      // A loss share is 0 to 100 percent, or kLossUnknown.
      if (in.lost > 100 && in.lost != kLossUnknown) {
        why = "inputs that tell " + std::to_string(in.lost) + " % lost";
        return std::nullopt;
      }
      return in;
    }
    case kHistory: {
      if (size < kHistoryHead) {
        why = "a history message of " + std::to_string(size) + " bytes, shorter than its head";
        return std::nullopt;
      }
      const size_t count = r.Get<uint16_t>();
      // A history message always carries at least one key.
      if (count == 0 || count > kMaxHistoryKeys) {
        why = "a history of " + std::to_string(count) + " keys, not 1 to " + std::to_string(kMaxHistoryKeys);
        return std::nullopt;
      }
      if (!sized(kHistoryHead + count * kInputKey, "history")) return std::nullopt;
      History h;
      for (size_t i = 0; i < count; ++i) {
        const Key k = GetKey(r);
        if (!KeyFields(k.code, k.down, why)) return std::nullopt;
        if (!h.keys.empty() && k.time < h.keys.back().time) {
          why = "a history whose key at " + std::to_string(k.time) + " ms is out of order";
          return std::nullopt;
        }
        h.keys.push_back(k);
      }
      return h;
    }
    case kResume: {
      if (size < kResumeHead) {
        why = "a resume message of " + std::to_string(size) + " bytes, shorter than its head";
        return std::nullopt;
      }
      Resume m;
      if (!GetStart(r, m.start, why)) return std::nullopt;
      const uint8_t side = r.Get<uint8_t>();
      if (side > 1) {
        why = "a side " + std::to_string(side) + " that is neither left nor right";
        return std::nullopt;
      }
      m.side = static_cast<Side>(side);
      m.clock = r.Get<uint32_t>();
      m.at = r.Get<uint32_t>();
      if (m.at > kMaxCatchUp) {
        why = "a game under way for " + std::to_string(m.at) + " ms, longer than " + std::to_string(kMaxCatchUp);
        return std::nullopt;
      }
      // Keeps the clock between at - delay and at + 1: with a delay of 100 and at 5000, clocks
      // 4900 to 5001 pass. The sums are done in 64 bits so they cannot wrap.
      if (m.clock > static_cast<uint64_t>(m.at) + 1 || m.at > static_cast<uint64_t>(m.clock) + m.start.delay) {
        why = "a clock of " + std::to_string(m.clock) + " ms that does not go with a game at " + std::to_string(m.at) + " ms";
        return std::nullopt;
      }
      for (auto& held : m.held)
        for (size_t byte = 0; byte < 32; ++byte) {
          const uint8_t bits = r.Get<uint8_t>();
          // Unpacks the bitmaps exactly as Encode packed them.
          for (size_t bit = 0; bit < 8; ++bit) held[byte * 8 + bit] = (bits >> bit) & 1;
        }
      const size_t count = r.Get<uint8_t>();
      if (count > kMaxPendingKeys) {
        why = "a resume of " + std::to_string(count) + " keys to come, more than " + std::to_string(kMaxPendingKeys);
        return std::nullopt;
      }
      if (!sized(kResumeHead + count * kPendingKey, "resume")) return std::nullopt;
      for (size_t i = 0; i < count; ++i) {
        PendingKey k;
        k.time = r.Get<uint32_t>();
        const uint8_t keySide = r.Get<uint8_t>();
        k.code = r.Get<uint16_t>();
        k.down = r.Get<uint8_t>();
        if (!KeyFields(k.code, k.down, why)) return std::nullopt;
        // Keys to come must lie strictly after at, since the history holds every change up to it,
        // must not go back in time, and must belong to side 0 or 1.
        if (keySide > 1 || k.time <= m.at || (!m.pending.empty() && k.time < m.pending.back().time)) {
          why = "a resume whose key to come at " + std::to_string(k.time) + " ms is out of order or of no side";
          return std::nullopt;
        }
        k.side = static_cast<Side>(keySide);
        m.pending.push_back(k);
      }
      return m;
    }
    case kSettled:
      if (!sized(kStampSize, "settled")) return std::nullopt;
      return Settled{r.Get<uint32_t>()};
    default:
      // Includes the retired types 3 and 4.
      why = "a message of unknown type " + std::to_string(data[0]);
      return std::nullopt;
  }
}

}  // namespace vorlix::net
