// The message layout: every message survives encoding, and the decoder refuses every malformed one
// with its reason.
#include <gtest/gtest.h>

#include <climits>

#include "message.h"

namespace vorlix::net {
namespace {

// Encodes and decodes at once; a refused message comes back empty and the decoder's reason is
// dropped, so callers only learn that it failed.
std::optional<Message> RoundTrip(const Message& m) {
  const auto bytes = Encode(m);
  std::string why;
  return Decode(bytes.data(), bytes.size(), why);
}

// Values sit at the edges of their fields (a negative 64-bit clock, numbers just under 2^32,
// INT32_MIN, an all-ones hash part, 255 as a key code), so a field written narrower or without its
// sign would not survive.
TEST(NetMessage, EveryKindSurvivesEncoding) {
  const Message all[] = {
      Hello{kProtocol, "0.99", 0x0123456789ABCDEFull}, Start{-5000000000123, 500, Side::Right, 1000},
      Inputs{4000000000u, 4000000000u, 7, 4294967200u, -12, {{3999999999u, 255, 1}, {4000000000u, 0, 0}},
             4294967295u, 4000000001u, 65535, 100},
      Inputs{5, 9, 0, 0, INT32_MIN, {}}, Hash{3000, {0xFEDCBA9876543210ull, 1, 2, 3, 4, 5, 6, 7, 8, ~0ull}},
      Ping{77}, Pong{4294967295u}, Hello{kProtocol, "0.99", 5, Role::Watcher},
      History{{{0, 88, 1}, {0, 88, 0}, {4000000000u, 255, 1}}}, Settled{123456},
      Resume{Start{-7, 100, Side::Right, 400}, Side::Left, 5000, 5099, {}, {{5100, Side::Right, 38, 1}, {5100, Side::Left, 87, 0}}}};
  // Comparing the bytes of the re-encoding shows any field that decoding lost or changed;
  // m.index() names the kind that failed.
  for (const auto& m : all) {
    const auto back = RoundTrip(m);
    ASSERT_TRUE(back) << "kind " << m.index();
    EXPECT_EQ(Encode(*back), Encode(m)) << "kind " << m.index();
  }
  // The checks that follow read named fields of the decoded messages, so they catch a value that
  // decodes into the wrong member.
  const auto s = std::get<Start>(*RoundTrip(Start{-5000000000123, 500, Side::Right, 1000}));
  EXPECT_EQ(s.clockReading, -5000000000123);
  EXPECT_EQ(s.delay, 500);
  EXPECT_EQ(s.hostSide, Side::Right);
  EXPECT_EQ(std::get<Hello>(*RoundTrip(Hello{kProtocol, "0.99", 0x0123456789ABCDEFull})).assets, 0x0123456789ABCDEFull);
  EXPECT_EQ(std::get<Hash>(*RoundTrip(Hash{3000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}})).parts[9], 10u);
  EXPECT_EQ(s.window, 1000);
  // Each field gets a different value so that a mix-up shows: clock 10, horizon 20, ack 3, first
  // 4, seen -12, two keys, then number 77, echo 9, echoAge 3, lost 12.
  const auto in = std::get<Inputs>(*RoundTrip(Inputs{10, 20, 3, 4, -12, {{15, 255, 1}, {20, 65, 0}}, 77, 9, 3, 12}));
  EXPECT_EQ(in.number, 77u);
  EXPECT_EQ(in.echo, 9u);
  EXPECT_EQ(in.echoAge, 3);
  EXPECT_EQ(in.lost, 12);
  EXPECT_EQ(in.clock, 10u);
  EXPECT_EQ(in.horizon, 20u);
  EXPECT_EQ(in.ack, 3u);
  EXPECT_EQ(in.first, 4u);
  EXPECT_EQ(in.seen, -12);
  ASSERT_EQ(in.keys.size(), 2u);
  EXPECT_EQ(in.keys[0].time, 15u);
  EXPECT_EQ(in.keys[0].code, 255);
  EXPECT_EQ(in.keys[0].down, 1);
  EXPECT_EQ(in.keys[1].code, 65);
  EXPECT_EQ(in.keys[1].down, 0);
  Resume r{Start{-7, 100, Side::Right, 400}, Side::Left, 5000, 5099, {}, {{5100, Side::Right, 38, 1}}};
  // held is indexed by side, then key code; codes 0 and 255 on one side test both ends of the
  // range.
  r.held[0][87] = r.held[1][255] = r.held[1][0] = true;
  const auto back = std::get<Resume>(*RoundTrip(r));
  EXPECT_EQ(back.start.clockReading, -7);
  EXPECT_EQ(back.start.hostSide, Side::Right);
  EXPECT_EQ(back.clock, 5000u);
  EXPECT_EQ(back.at, 5099u);
  EXPECT_EQ(back.held, r.held);
  ASSERT_EQ(back.pending.size(), 1u);
  EXPECT_EQ(back.pending[0].side, Side::Right);
  EXPECT_EQ(back.pending[0].code, 38);
  EXPECT_EQ(std::get<Hello>(*RoundTrip(Hello{kProtocol, "0.99", 5, Role::Watcher})).role, Role::Watcher);
}

// The connection refuses anything longer than kMaxMessageSize: the biggest message of every kind
// must fit, or a game taken up would lose its history on the way.
TEST(NetMessage, TheBiggestOfEachKindFitsTheConnection) {
  // Each message is filled to its kind's limit (input keys, history keys, pending keys, version
  // length); each must encode within kMaxMessageSize and still pass the decoder, so the limits and
  // the size cap have to agree.
  Inputs in{1, 2, 3, 4, 5, std::vector<Key>(kMaxInputKeys, Key{2, 65, 1})};
  History h{std::vector<Key>(kMaxHistoryKeys, Key{2, 65, 1})};
  Resume r{Start{1, 0, Side::Left, 400}, Side::Left, 10, 9, {}, std::vector<PendingKey>(kMaxPendingKeys, {10, Side::Right, 65, 1})};
  for (const Message& m : {Message{Hello{kProtocol, std::string(kMaxVersionLength, 'v')}}, Message{in}, Message{h}, Message{r},
                           Message{Hash{}}, Message{Settled{}}}) {
    const auto bytes = Encode(m);
    EXPECT_LE(bytes.size(), kMaxMessageSize) << "kind " << m.index();
    std::string why;
    EXPECT_TRUE(Decode(bytes.data(), bytes.size(), why)) << "kind " << m.index() << ": " << why;
  }
}

// A greeting of another protocol is read as far as its version, so that the refusal can name it,
// whatever follows; the byte layout here is the first protocol's, which had nothing after the text.
TEST(NetMessage, AGreetingOfAnotherProtocolStillNamesItsVersion) {
  // Bytes are written by hand, not by Encode, because the current encoder writes more after the
  // version text than this layout has.
  const std::vector<uint8_t> first = {1, 'V', 'R', 'L', 'X', 1, 0, 4, '0', '.', '9', '8'};
  std::string why;
  const auto m = Decode(first.data(), first.size(), why);
  ASSERT_TRUE(m) << why;
  EXPECT_EQ(std::get<Hello>(*m).protocol, 1);
  EXPECT_EQ(std::get<Hello>(*m).version, "0.98");
}

// The vector is taken by value, so every case changes one byte of its own copy and leaves the good
// encoding intact; at must be inside the vector, since operator[] is not checked.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// Each case must be refused, and its reason must contain the expected fragment; a substring match
// lets the full reason carry more detail.
TEST(NetMessage, DecoderRefusesMalformedMessages) {
  // Inputs of one key: head 22 bytes, the key's time at 22, code at 26, pressed at 28, then the
  // line's figures (11 bytes: the share lost last).
  const auto key = Encode(Inputs{100, 200, 0, 0, 0, {{100, 65, 1}}});
  // Builds Inputs around the given keys, so the tests can encode keys that the decoder must then
  // refuse: code 300, times out of order, a time after horizon 200.
  const auto keys = [](std::vector<Key> k) { return Encode(Inputs{100, 200, 0, 0, 0, std::move(k)}); };
  auto tooMany = keys({});
  // Byte 21 is the last of the 22-byte head, the key count; set to one more than the limit with no
  // key bytes after it, the expected reason shows the count is checked before the length.
  tooMany[21] = kMaxInputKeys + 1;
  const auto hello = Encode(Hello{kProtocol, "0.99"});
  // One extra byte makes 41 against the expected 40: 22 head, 7 for the key, 11 of figures.
  auto longKey = key;
  longKey.push_back(0);
  // One Hello with a byte added and one with its last byte dropped; both must fail the length
  // check.
  auto helloTail = hello;
  helloTail.push_back('x');
  const std::vector<uint8_t> helloShort(hello.begin(), hello.end() - 1);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"empty", {}, "an empty message"},
      {"unknown type", {99, 0, 0, 0}, "unknown type 99"},
      {"inputs cut short", {key.begin(), key.end() - 1}, "an inputs message of 39 bytes instead of 40"},
      {"inputs with a tail", longKey, "an inputs message of 41 bytes instead of 40"},
      {"inputs telling more than all lost", With(key, 39, 101), "tell 101 % lost"},
      {"inputs shorter than the head", {8, 1, 2, 3}, "shorter than its head"},
      {"more keys than allowed", tooMany, "keys, more than 32"},
      {"key code 300", keys({{100, 300, 1}}), "key code 300, beyond 255"},
      {"key neither up nor down", With(key, 28, 2), "neither pressed nor released"},
      {"keys out of order", keys({{150, 65, 1}, {120, 66, 1}}), "out of order"},
      {"a key past the horizon", keys({{201, 65, 1}}), "past its horizon"},
      {"numbered past the count", Encode(Inputs{100, 200, 0, 4294967295u, 0, {{100, 65, 1}}}), "numbered beyond"},
      {"a single key of the older protocol", {3, 100, 0, 0, 0, 65, 0, 1}, "unknown type 3"},
      {"start with window 1001", Encode(Start{1, 0, Side::Left, 1001}), "a window of 1001 ms"},
      {"hello without magic", With(hello, 1, 'X'), "not from vorlix"},
      {"hello with a longer text than it says", helloTail, "wrong length"},
      {"hello without the whole fingerprint", helloShort, "wrong length"},
      {"hello with an empty version", Encode(Hello{kProtocol, ""}), "wrong length"},
      {"hello with unprintable version", Encode(Hello{kProtocol, "0.9\n"}), "not printable"},
      {"start with delay 501", Encode(Start{1, 501, Side::Left}), "a delay of 501 ms"},
      {"start with side 2", With(Encode(Start{1, 100, Side::Left}), 11, 2), "a side 2"},
      {"a horizon of the older protocol", {4, 1, 2, 3, 4}, "unknown type 4"},
      {"short hash", {5, 0, 0, 0, 0, 1}, "a hash message of 6 bytes instead of 85"},
      {"long pong", {7, 1, 2, 3, 4, 5}, "a pong message of 6 bytes"},
      {"hello of a third role", With(hello, hello.size() - 1, 2), "role 2, neither a player nor a watcher"},
      {"empty history", {9, 0, 0}, "a history of 0 keys"},
      {"history longer than allowed", {9, 1, 2}, "a history of 513 keys"},
      {"history cut short", {9, 2, 0, 1, 0, 0, 0, 65, 0, 1}, "a history message of 10 bytes instead of 17"},
      {"history out of order", Encode(History{{{500, 65, 1}, {400, 65, 0}}}), "out of order"},
      {"history of key 256", Encode(History{{{500, 256, 1}}}), "key code 256"},
      {"resume at a clock that does not go with it", Encode(Resume{Start{1, 100, Side::Left, 400}, Side::Left, 5000, 5200, {}, {}}),
       "a clock of 5000 ms that does not go with a game at 5200 ms"},
      {"resume of a game of five hours", Encode(Resume{Start{1, 0, Side::Left, 400}, Side::Left, 18000001, 18000000, {}, {}}),
       "longer than"},
      {"resume with a key to come before it stands",
       Encode(Resume{Start{1, 0, Side::Left, 400}, Side::Left, 1000, 999, {}, {{999, Side::Left, 65, 1}}}), "out of order"},
      {"resume with a key of side 2",
       With(Encode(Resume{Start{1, 0, Side::Left, 400}, Side::Left, 1000, 999, {}, {{1000, Side::Left, 65, 1}}}), 92, 2),
       "of no side"},
      {"resume cut short", {10, 1, 2, 3}, "shorter than its head"},
      {"settled with a tail", {11, 1, 2, 3, 4, 5}, "a settled message of 6 bytes"},
  };
  // why is fresh for each case, so a reason left over from an earlier case cannot satisfy the
  // find.
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(Decode(c.bytes.data(), c.bytes.size(), why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

}  // namespace
}  // namespace vorlix::net
