// What the fuzzer and the corpus replay do with one input to the network session: play it as the
// bytes a guest sends to a host, and as the bytes a host sends to a guest and to a watcher (who
// take a game up from what they are sent), and judge how each took them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlix::fuzz {

// The input is a run of frames: a length byte, then that many bytes sent as one message; a length
// of 0 lets 50 ms pass instead. Empty when every end kept its promises: the host logs at most one
// line, and once the guest is gone its game runs on to the end of the clock; a guest or a watcher
// logs at most two (the game taken up, then why it stopped) and never stands past the longest
// game it may take up. Otherwise what is wrong.
std::string JudgeNetInput(const uint8_t* data, size_t size);

}  // namespace vorlix::fuzz
