// vorlix: the desktop game.
#include "desktop_run.h"

int main(int argc, char** argv) {
  return vorlix::DesktopMain(std::vector<std::string>(argv + 1, argv + argc), vorlix::AssetBytes);
}
