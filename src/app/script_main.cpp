// vorlix-script: runs a script from a file, or from standard input when none or "-" is named.
#include <fstream>
#include <iostream>
#include <string>

#include "script_runner.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: vorlix-script [SCRIPT]\n";
    return 2;
  }
  const std::string path = argc == 2 ? argv[1] : "-";
  if (path == "-") return vorlix::RunScript(std::cin, std::cout, std::cerr);
  std::ifstream file(path);
  if (!file) {
    std::cerr << "vorlix-script: line 0: cannot read the script '" << path << "'\n";
    return 2;
  }
  return vorlix::RunScript(file, std::cout, std::cerr);
}
