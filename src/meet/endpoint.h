// An IPv4 address and UDP port as the meeting server and its clients name each other.
#pragma once
#include <compare>
#include <cstdint>
#include <string>

namespace vorlix::meet {

struct Endpoint {
  uint32_t ip = 0;  // host byte order: 10.0.0.1 is 0x0A000001
  uint16_t port = 0;
  auto operator<=>(const Endpoint&) const = default;
};

// "10.0.0.1:47732".
std::string EndpointText(const Endpoint& e);

}  // namespace vorlix::meet
