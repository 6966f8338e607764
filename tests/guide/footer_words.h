// The words of a line of parts, as a player reads them.
#pragma once
#include <string>
#include <vector>

#include "overlay.h"

namespace vorlix::guide {

inline std::string Words(const std::vector<Part>& parts) {
  std::string out;
  for (const Part& p : parts) out += p.words;
  return out;
}

}  // namespace vorlix::guide
