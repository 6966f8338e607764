// The headless runner: a script of key presses and waits on a virtual clock, the state printed
// as JSON, frames written as BMP.
#pragma once
#include <iosfwd>

namespace vorlix {

// Runs the script read from `in`; returns the exit status: 0 at the end of the script, 2 at the
// first bad line (reported on `err` as "vorlix-script: line N: ...").
int RunScript(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace vorlix
