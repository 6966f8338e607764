// The libFuzzer target over the network messages: whatever a guest sends, the host logs at most
// one line and its game goes on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "net_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string wrong = vorlix::fuzz::JudgeNetInput(data, size);
  if (!wrong.empty()) {
    std::fprintf(stderr, "vorlix-fuzz-net: %s\n", wrong.c_str());
    std::abort();
  }
  return 0;
}
