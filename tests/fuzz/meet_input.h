// What the fuzzer and the corpus replay do with one input to the meeting server: play it as the
// datagrams strangers send to a server on which one honest game is meeting, and judge the server.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlix::fuzz {

// The input is a run of frames: a sender byte (its low two bits pick one of four strangers; bit 2
// writes that stranger's own cookie over the datagram's bytes 5 to 12, as a client that answered
// its challenge would; bit 3 writes the honest room's code over bytes 13 to 20, as a stranger told
// the code would, to watch or to try a seat), a length byte, then that many bytes as one datagram; a length of 0 lets a
// second pass instead. Empty when the server kept its promises: nothing larger than a datagram went
// back to an address that never answered a challenge, at most two log lines a datagram, and the
// honest room still relays. Otherwise what is wrong.
std::string JudgeMeetInput(const uint8_t* data, size_t size);

}  // namespace vorlix::fuzz
