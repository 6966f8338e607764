// The headless runner: a script of key presses and waits on a virtual clock, the state printed
// as JSON, frames written as BMP.
#pragma once
#include <iosfwd>

#include "assets.h"

namespace vorlix {

// Runs the script read from `in`; returns the exit status: 0 at the end of the script, 2 at the
// first bad line (reported on `err` as "vorlix-script: line N: ..."), 1 when the game cannot be
// built or runs out of memory (one line "vorlix-script: ..."). With `cues`, each sound cue is
// printed as it falls, "cue MS NAME PLACE" (src/cues), among the states; without, nothing of them.
int RunScript(std::istream& in, std::ostream& out, std::ostream& err, const AssetSource& source = AssetBytes,
              bool cues = false);

// The whole program: arguments (--cues, then at most a script path, "-" for standard input), the run, and its
// exit status; never throws.
int ScriptMain(int argc, char** argv, const AssetSource& source);

}  // namespace vorlix
