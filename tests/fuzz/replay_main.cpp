// vorlix-fuzz-replay: runs every file of the fuzz corpus through the script runner and checks that
// each ends in status 0 or in one "vorlix-script: line N:" message with status 2.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "script_input.h"
#include "script_runner.h"

// Exits with status 2 and a usage line when no path is given, before anything is read.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: vorlix-fuzz-replay DIR_OR_FILE...\n";
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    // A directory adds only its own regular files, not those of subdirectories; any other argument
    // is taken as one file as given.
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.push_back(p);
    }
  }
  // Sorting gives each run the same order, so the failure lines of two runs can be compared.
  std::sort(files.begin(), files.end());
  int failures = 0, ran = 0, skipped = 0, errors = 0;
  for (const auto& file : files) {
    std::ifstream f(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << f.rdbuf();
    const auto script = vorlix::fuzz::Prepare(bytes.str());
    // Prepare refuses an input whose waits together pass the budget; it counts as skipped, not as
    // run.
    if (!script) {
      ++skipped;
      continue;
    }
    std::istringstream in(*script);
    std::ostringstream out, err;
    const int status = vorlix::RunScript(in, out, err);
    const std::string wrong = vorlix::fuzz::JudgeOutcome(*script, status, err.str());
    ++ran;
    // Counts every status 2 run, whether or not it was judged wrong.
    errors += status == 2 ? 1 : 0;
    if (!wrong.empty()) {
      std::cerr << file.string() << ": " << wrong << "\n";
      ++failures;
    }
  }
  std::cout << "vorlix-fuzz-replay: " << ran << " inputs run (" << errors << " ended at a bad line), " << skipped
            << " over the wait budget, " << failures << " wrong\n";
  // Succeeds only when nothing was wrong and at least one input ran, so a corpus that was empty or
  // all skipped fails.
  return failures == 0 && ran > 0 ? 0 : 1;
}
