// The corpus replay of a fuzz target: every file of a folder through its judge, in name order.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace vorlix::fuzz {

// main() of a replay: `judge` returns what is wrong with one input, or "".
template <typename Judge>
int ReplayCorpus(int argc, char** argv, const char* name, Judge judge) {
  if (argc != 2) {
    std::cerr << "usage: " << name << " DIR\n";
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(argv[1]))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  int failures = 0;
  for (const auto& file : files) {
    std::ifstream f(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string wrong = judge(bytes.data(), bytes.size());
    if (!wrong.empty()) {
      std::cerr << file.string() << ": " << wrong << "\n";
      ++failures;
    }
  }
  std::cout << name << ": " << files.size() << " inputs run, " << failures << " wrong\n";
  return failures == 0 && !files.empty() ? 0 : 1;
}

}  // namespace vorlix::fuzz
