// The desktop program's command line: what to do and at which zoom.
#pragma once
#include <string>
#include <vector>

namespace vorlix {

struct DesktopOptions {
  enum class Action { Run, Help, Version, BadUsage };
  Action action = Action::Run;
  int zoom = 1;
  std::string record, replay, stateOnExit;  // files, empty when not given
  std::string problem;  // for BadUsage: the offending argument, for the one-line complaint
};

constexpr int kMaxZoom = 4;

// Arguments are taken in order; --help and --version win over anything after them.
DesktopOptions ParseDesktopOptions(const std::vector<std::string>& args);
std::string DesktopUsage();

}  // namespace vorlix
