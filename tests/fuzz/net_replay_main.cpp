// vorlix-fuzz-net-replay: runs every file of the network fuzz corpus through the host session and
// checks that each is taken as promised.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "net_input.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vorlix-fuzz-net-replay DIR\n";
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
    const std::string wrong = vorlix::fuzz::JudgeNetInput(bytes.data(), bytes.size());
    if (!wrong.empty()) {
      std::cerr << file.string() << ": " << wrong << "\n";
      ++failures;
    }
  }
  std::cout << "vorlix-fuzz-net-replay: " << files.size() << " inputs run, " << failures << " wrong\n";
  return failures == 0 && !files.empty() ? 0 : 1;
}
