// The libFuzzer target over the script language: any input ends in status 0 or in one
// "vorlix-script: line N:" message with status 2.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "script_input.h"
#include "script_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto script = vorlix::fuzz::Prepare(input);
  if (!script) return -1;  // waits too long to be worth running; kept out of the corpus
  std::istringstream in(*script);
  std::ostringstream out, err;
  const int status = vorlix::RunScript(in, out, err);
  const std::string wrong = vorlix::fuzz::JudgeOutcome(*script, status, err.str());
  if (!wrong.empty()) {
    std::fprintf(stderr, "vorlix-fuzz-script: %s\n", wrong.c_str());
    std::abort();
  }
  return 0;
}
