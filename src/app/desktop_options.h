// The desktop program's command line: what to do, at which zoom, whether in fullscreen, and
// whether the saved settings and progress are used.
#pragma once
#include <string>
#include <vector>

#include "screen_fit.h"
#include "desktop_net_options.h"

namespace vorlix {

struct DesktopOptions {
  enum class Action { Run, Help, Version, BadUsage };
  Action action = Action::Run;
  int zoom = 0;  // 0: the largest that fits the desktop (FittingZoom)
  bool fullscreen = false;
  bool mute = false;  // no sound this run, whatever the settings say
  std::string record, replay, stateOnExit;  // files, empty when not given
  int computer = 0;  // the wells the computer plays: 0 none, 1 left, 2 right, 3 both
  int level = 3;     // its level, 1 to 5
  bool zoomGiven = false, computerGiven = false, levelGiven = false;  // over what the settings say
  bool fresh = false;  // neither read nor write the settings and progress
  int demo = 0;      // the stage whose solution is played before the keyboard takes over; 0 none
  NetOptions net;
  std::string problem;  // for BadUsage: the offending argument, for the one-line complaint
};

// Arguments are taken in order; --help and --version win over anything after them.
DesktopOptions ParseDesktopOptions(const std::vector<std::string>& args);
std::string DesktopUsage();

}  // namespace vorlix
