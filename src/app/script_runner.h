// The headless runner: a script of key presses and waits on a virtual clock, the state printed
// as JSON, frames written as BMP.
#pragma once
#include <iosfwd>

#include "assets.h"

namespace vorlix {

// Runs the script read from `in`; returns the exit status: 0 at the end of the script, 2 at the
// first bad line (reported on `err` as "vorlix-script: line N: ..."), 1 when the game cannot be
// built or runs out of memory (one line "vorlix-script: ...").
int RunScript(std::istream& in, std::ostream& out, std::ostream& err, const AssetSource& source = AssetBytes);

// The whole program: arguments (at most a script path, "-" for standard input), the run, and its
// exit status; never throws.
int ScriptMain(int argc, char** argv, const AssetSource& source);

}  // namespace vorlix
