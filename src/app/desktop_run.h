// The desktop program as a function of its arguments and its assets, so that a test can run it
// with damaged ones.
#pragma once
#include <string>
#include <vector>

#include "assets.h"

namespace vorlix {

// Runs the desktop game with the command-line arguments (without the program name); returns the
// exit status, 1 with one line "vorlix: ..." when the game cannot be built; never throws.
int DesktopMain(const std::vector<std::string>& args, const AssetSource& source);

}  // namespace vorlix
