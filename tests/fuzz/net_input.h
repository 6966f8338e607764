// What the fuzzer and the corpus replay do with one input to the network session: play it as the
// bytes a guest sends to a host, and judge how the host took them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlix::fuzz {

// The input is a run of frames: a length byte, then that many bytes sent as one message; a length
// of 0 lets 50 ms pass instead. Empty when the host kept its promises: at most one logged line,
// and once the guest is gone its game runs on to the end of the clock. Otherwise what is wrong.
std::string JudgeNetInput(const uint8_t* data, size_t size);

}  // namespace vorlix::fuzz
