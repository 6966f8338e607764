// The libFuzzer target over what clients send the meeting server.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "meet_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string wrong = vorlix::fuzz::JudgeMeetInput(data, size);
  if (!wrong.empty()) {
    std::fprintf(stderr, "vorlix-fuzz-meet: %s\n", wrong.c_str());
    std::abort();
  }
  return 0;
}
