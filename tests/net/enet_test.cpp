// Real ENet on loopback against what a stranger can send a host: junk datagrams queued ahead of the
// player's, a caller that never finishes connecting, a second joiner, a stray IPv6 datagram. Every
// loop is bounded by a couple of seconds of real time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "enet_transport.h"
#include "session.h"

namespace vorlix::net {
namespace {

int64_t RealMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A plain UDP socket that sends whatever a test wants to the host's port.
class Stranger {
 public:
  explicit Stranger(bool v6) : v6_(v6), fd_(socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0)) {}
  ~Stranger() { close(fd_); }
  void Send(uint16_t port, const std::vector<uint8_t>& bytes) {
    if (v6_) {
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_port = htons(port);
      a.sin6_addr = in6addr_loopback;
      sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
  }

 private:
  bool v6_;
  int fd_;
};

// Events of one end, drained; whether it saw a Connected, and the messages it received.
struct Seen {
  bool connected = false;
  bool closed = false;
  std::vector<std::vector<uint8_t>> received;
  void Drain(Transport& t) {
    for (int i = 0; i < 10000; ++i) {
      auto e = t.Poll();
      if (!e) return;
      if (e->kind == TransportEvent::Kind::Connected) connected = true;
      if (e->kind == TransportEvent::Kind::Closed) closed = true;
      if (e->kind == TransportEvent::Kind::Received) received.push_back(e->bytes);
    }
  }
};

// What a player says first once connected: a listening end takes it for its peer then.
void Greet(EnetTransport& t) {
  t.Send(Encode(Hello{kProtocol, "0.99"}));
  t.Flush();
}

TEST(NetEnet, EmptyAndOverlongDatagramsQueuedAheadCannotStarveThePlayer) {
  std::string error;
  auto host = EnetTransport::Listen(0, error, "127.0.0.1");
  ASSERT_TRUE(host) << error;
  auto guest = EnetTransport::Connect("127.0.0.1", host->port(), error);
  ASSERT_TRUE(guest) << error;
  Stranger junk(false);
  const std::vector<uint8_t> empty, overlong(4097, 0xAB), message = {6, 1, 2, 3, 4};
  Seen h, g;
  bool sent = false;
  const int64_t end = RealMs() + 2000;
  while (RealMs() < end && h.received.empty()) {
    // Ahead of every datagram of the player's, a burst of junk: 50 of each kind.
    for (int i = 0; i < 50; ++i) {
      junk.Send(host->port(), empty);
      junk.Send(host->port(), overlong);
    }
    g.Drain(*guest);
    if (g.connected && !sent) {
      guest->Send(message);
      guest->Flush();
      sent = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    h.Drain(*host);
  }
  EXPECT_TRUE(h.connected);
  ASSERT_EQ(h.received.size(), 1u) << "the player's message got through the junk";
  EXPECT_EQ(h.received[0], message);
}

TEST(NetEnet, ACallerThatNeverFinishesConnectingDoesNotKeepThePlayerOut) {
  std::string error;
  auto host = EnetTransport::Listen(0, error, "127.0.0.1");
  ASSERT_TRUE(host) << error;
  // The stranger's ENet sends its connect once and never answers again.
  auto stranger = EnetTransport::Connect("127.0.0.1", host->port(), error);
  ASSERT_TRUE(stranger) << error;
  stranger->Poll();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Seen h, g;
  h.Drain(*host);
  ASSERT_FALSE(h.connected);
  auto guest = EnetTransport::Connect("127.0.0.1", host->port(), error);
  ASSERT_TRUE(guest) << error;
  const int64_t end = RealMs() + 2000;
  while (RealMs() < end && !(h.connected && g.connected)) {
    g.Drain(*guest);
    // A listening end takes a caller once it speaks.
    if (g.connected) Greet(*guest);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    h.Drain(*host);
  }
  EXPECT_TRUE(h.connected);
  EXPECT_TRUE(g.connected);
}

TEST(NetEnet, AStrayIpv6DatagramDoesNotKeepTheIpv6PlayerOut) {
  std::string error;
  auto host = EnetTransport::Listen(0, error, "::1");
  ASSERT_TRUE(host) << error;
  Stranger stray(true);
  stray.Send(host->port(), {1, 2, 3});
  Seen h, g;
  h.Drain(*host);
  auto guest = EnetTransport::Connect("::1", host->port(), error);
  ASSERT_TRUE(guest) << error;
  const int64_t end = RealMs() + 2000;
  while (RealMs() < end && !(h.connected && g.connected)) {
    g.Drain(*guest);
    // A listening end takes a caller once it speaks.
    if (g.connected) Greet(*guest);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    h.Drain(*host);
  }
  EXPECT_TRUE(h.connected);
  EXPECT_TRUE(g.connected);
}

// A networked game of two sessions over real ENet, and callers who come while it runs.
struct Running : ::testing::Test {
  struct End {
    Game game;
    std::unique_ptr<EnetTransport> transport;
    std::ostringstream log;
    std::unique_ptr<Session> session;
  };
  End host;
  std::unique_ptr<End> guest;
  int64_t start = RealMs();
  int64_t Now() const { return RealMs() - start; }
  std::unique_ptr<End> Join() {
    auto e = std::make_unique<End>();
    std::string error;
    e->transport = EnetTransport::Connect("127.0.0.1", host.transport->port(), error);
    EXPECT_TRUE(e->transport) << error;
    SessionOptions o;
    o.host = false;
    o.version = "0.99";
    e->session = std::make_unique<Session>(e->game, *e->transport, o, e->log);
    return e;
  }
  void Step(std::initializer_list<End*> ends) {
    for (End* e : ends) {
      e->session->Step(Now());
      e->transport->Flush();
    }
  }
  void SetUp() override {
    std::string error;
    host.transport = EnetTransport::Listen(0, error, "127.0.0.1");
    ASSERT_TRUE(host.transport) << error;
    SessionOptions o;
    o.version = "0.99";
    host.session = std::make_unique<Session>(host.game, *host.transport, o, host.log);
    guest = Join();
    const int64_t end = RealMs() + 2000;
    while (RealMs() < end && !(host.session->playing() && guest->session->playing())) {
      Step({&host, guest.get()});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(host.session->playing() && guest->session->playing());
  }
  // Steps the game and the caller until the caller is refused, for at most two seconds.
  bool RefusedAtOnce(End& caller, bool withGuest) {
    const int64_t end = RealMs() + 2000;
    while (RealMs() < end && caller.session->phase() != Session::Phase::Refused) {
      Step({&host, &caller});
      if (withGuest) Step({guest.get()});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return caller.session->phase() == Session::Phase::Refused;
  }
};

TEST_F(Running, ASecondJoinerIsToldAtOnceThatAGameIsRunning) {
  auto second = Join();
  ASSERT_TRUE(RefusedAtOnce(*second, true));
  EXPECT_EQ(second->log.str().rfind("vorlix: refused by 127.0.0.1:", 0), 0u) << second->log.str();
  EXPECT_NE(second->log.str().find(": a game is already running\n"), std::string::npos) << second->log.str();
  EXPECT_NE(host.log.str().find("vorlix: turned away 127.0.0.1:"), std::string::npos) << host.log.str();
  EXPECT_EQ(host.session->phase(), Session::Phase::Playing) << "the game goes on with its player";
  EXPECT_EQ(guest->log.str(), "");
}

TEST_F(Running, AGuestWhoLeftAndComesBackIsToldAtOnceThatTheGameRunsOn) {
  // The guest's window closes: it leaves, and its connection ends with the program.
  guest->session->Leave();
  guest->transport->Flush();
  guest.reset();
  const int64_t end = RealMs() + 2000;
  while (RealMs() < end && host.session->phase() == Session::Phase::Playing) {
    Step({&host});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(host.session->phase(), Session::Phase::PeerLeft);
  auto again = Join();
  ASSERT_TRUE(RefusedAtOnce(*again, false));
  EXPECT_NE(again->log.str().find("a game is already running"), std::string::npos) << again->log.str();
}

}  // namespace
}  // namespace vorlix::net

namespace vorlix::net {
namespace {

// A host waiting for a player, and a squatter's ENet that connects, never says a word and calls
// again as soon as it is dropped, as long as the test runs.
struct Squatted : ::testing::Test {
  static constexpr uint32_t kGreet = 1000;
  Game game;
  std::ostringstream log;
  std::unique_ptr<EnetTransport> transport;
  std::unique_ptr<Session> host;
  std::unique_ptr<EnetTransport> squatter;
  Seen squat;
  int drops = 0;
  int64_t droppedAt = 0;
  int64_t start = RealMs();
  int64_t Now() const { return RealMs() - start; }
  void SetUp() override {
    std::string error;
    transport = EnetTransport::Listen(0, error, "127.0.0.1", kGreet);
    ASSERT_TRUE(transport) << error;
    SessionOptions o;
    o.version = "0.99";
    o.greet = kGreet;
    host = std::make_unique<Session>(game, *transport, o, log);
  }
  void Call() {
    std::string error;
    squatter = EnetTransport::Connect("127.0.0.1", transport->port(), error);
    ASSERT_TRUE(squatter) << error;
    squat = Seen{};
  }
  // Steps the host and the squatter (calling again once dropped) for `ms`, or until `done`.
  template <typename Done>
  void Run(int64_t ms, Done done) {
    const int64_t end = RealMs() + ms;
    while (RealMs() < end && !done()) {
      host->Step(Now());
      transport->Flush();
      squat.Drain(*squatter);
      if (squat.closed) {
        ++drops;
        droppedAt = Now();
        Call();
      }
      squatter->Flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(Squatted, ACallerThatNeverGreetsIsDroppedAndKeepsNoGuestOut) {
  Call();
  Run(2000, [&] { return squat.connected; });
  ASSERT_TRUE(squat.connected);
  const int64_t connectedAt = Now();
  Run(3000, [&] { return drops > 0; });
  ASSERT_EQ(drops, 1) << "a caller that never greets is dropped";
  EXPECT_GE(droppedAt - connectedAt, kGreet - 200) << "not before the greeting time";
  EXPECT_LE(droppedAt - connectedAt, kGreet + 700) << "soon after the greeting time";
  EXPECT_EQ(host->phase(), Session::Phase::Waiting);
  // The squatter calls again and is connected when a guest comes; the guest gets in.
  Call();
  Run(2000, [&] { return squat.connected; });
  ASSERT_TRUE(squat.connected);
  Run(50, [] { return false; });
  Game guestGame;
  std::ostringstream guestLog;
  std::string error;
  auto guestTransport = EnetTransport::Connect("127.0.0.1", transport->port(), error);
  ASSERT_TRUE(guestTransport) << error;
  SessionOptions o;
  o.host = false;
  o.version = "0.99";
  Session guest(guestGame, *guestTransport, o, guestLog);
  Run(3 * kGreet, [&] {
    guest.Step(Now());
    guestTransport->Flush();
    return guest.phase() == Session::Phase::Refused || (guest.playing() && host->playing());
  });
  EXPECT_EQ(guest.phase(), Session::Phase::Playing) << guestLog.str();
  EXPECT_EQ(host->phase(), Session::Phase::Playing) << log.str();
  EXPECT_EQ(guestLog.str(), "");
  EXPECT_EQ(log.str().find("refused"), std::string::npos) << "nobody was taken for the peer: " << log.str();
}

}  // namespace
}  // namespace vorlix::net
