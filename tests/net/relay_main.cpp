// vorlix-udp-relay: the test relay on its own, for measuring two real windows through it. Prints
// the port it listens on, then carries datagrams for SECONDS.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "udp_relay.h"

int main(int argc, char** argv) {
  // Exactly five arguments are required; any other count prints the usage line and exits with 2,
  // as bad numbers and bad ranges do below, while 1 is kept for sockets that would not open.
  if (argc != 6) {
    std::fprintf(stderr, "usage: vorlix-udp-relay SERVER_PORT DELAY_MS DROP_PERCENT JITTER_MS SECONDS\n");
    return 2;
  }
  vorlix::net::testing::Impairment how;
  int port = 0, seconds = 0;
  // std::stoi throws on text that does not begin with a number and on values beyond int, and both
  // land in the catch below.
  try {
    port = std::stoi(argv[1]);
    how.delay = std::stoi(argv[2]);
    how.dropPercent = std::stoi(argv[3]);
    how.jitter = std::stoi(argv[4]);
    seconds = std::stoi(argv[5]);
  } catch (const std::exception&) {
    std::fprintf(stderr, "vorlix-udp-relay: the arguments are whole numbers\n");
    return 2;
  }
  // Only the port and the duration are range-checked here; delay, drop and jitter go to the relay
  // as parsed.
  if (port < 1 || port > 65535 || seconds < 1 || seconds > 3600) {
    std::fprintf(stderr, "vorlix-udp-relay: a port from 1 to 65535 and 1 to 3600 seconds\n");
    return 2;
  }
  vorlix::net::testing::UdpRelay relay(static_cast<uint16_t>(port), how);
  if (!relay.ok()) {
    std::fprintf(stderr, "vorlix-udp-relay: cannot open its sockets\n");
    return 1;
  }
  // The port is printed and flushed before any pumping, so a process reading this output learns
  // where to send before traffic starts.
  std::printf("%d\n", relay.port());
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  // The round count is only an upper bound, because each round sleeps at least 1 ms; the
  // elapsed-time check below usually ends the loop, and Pump is given milliseconds since start,
  // not the round number.
  for (int64_t round = 0; round < int64_t{seconds} * 1000; ++round) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (ms > int64_t{seconds} * 1000) break;
    relay.Pump(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("carried %lld, dropped %lld\n", static_cast<long long>(relay.carried()), static_cast<long long>(relay.dropped()));
  return 0;
}
