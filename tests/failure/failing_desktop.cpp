// The desktop game built with a fault: `failing-desktop FAULT [OPTIONS]`.
#include "desktop_run.h"
#include "failing_assets.h"

int main(int argc, char** argv) {
  if (argc < 2) return 3;
  return vorlix::DesktopMain(std::vector<std::string>(argv + 2, argv + argc), vorlix::testing::FailingSource(argv[1]));
}
