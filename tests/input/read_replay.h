// The input tests' reader of a whole replay script, failing the test on a bad line.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "replay.h"

namespace vorlix::input {

inline Replay Read(const std::string& script) {
  std::istringstream in(script);
  Replay r;
  int64_t line = -1;
  std::string error;
  EXPECT_TRUE(ReadReplay(in, r, line, error)) << "line " << line << ": " << error;
  return r;
}

}  // namespace vorlix::input
