// vorlix-script built with a fault: `failing-script FAULT [SCRIPT]`.
#include "failing_assets.h"
#include "script_runner.h"

int main(int argc, char** argv) {
  if (argc < 2) return 3;
  return vorlix::ScriptMain(argc - 1, argv + 1, vorlix::testing::FailingSource(argv[1]));
}
