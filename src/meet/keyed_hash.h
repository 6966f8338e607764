// SipHash-2-4: a 64-bit hash under a 128-bit secret key, for the server's cookies, which a client
// can only learn by receiving them at its own address.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorlix::meet {

struct HashKey {
  uint64_t k0 = 0, k1 = 0;
};

uint64_t KeyedHash(const HashKey& key, const uint8_t* data, size_t size);

}  // namespace vorlix::meet
