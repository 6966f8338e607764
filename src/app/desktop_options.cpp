// The desktop program's command line: --help, --version, --zoom N, --fullscreen, recording,
// replay and demos, the computer player, --fresh, and the network options.
#include "desktop_options.h"

namespace vorlix {
namespace {

// Only the plain digits 1..kMaxZoom: "02", "+2" or "2x" would hide a typing mistake.
bool ParseZoom(const std::string& text, int& zoom) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kMaxZoom) return false;
  zoom = text[0] - '0';
  return true;
}

// A stage number as a player types it: 1..20 without a sign or a leading zero.
bool ParseStage(const std::string& text, int& stage) {
  if (text.empty() || text.size() > 2 || text[0] == '0') return false;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > 20) return false;
  stage = n;
  return true;
}

// --computer left|right|both, --level 1..5.
bool ParseComputer(const std::string& option, const std::string& value, DesktopOptions& o) {
  if (option == "--level") {
    if (value.size() != 1 || value[0] < '1' || value[0] > '5') return false;
    o.level = value[0] - '0';
    o.levelGiven = true;
    return true;
  }
  const char* const sides[] = {"left", "right", "both"};
  for (int i = 0; i < 3; ++i)
    if (value == sides[i]) {
      o.computer = i + 1;
      o.computerGiven = true;
      return true;
    }
  return false;
}

DesktopOptions Bad(std::string problem) {
  DesktopOptions o;
  o.action = DesktopOptions::Action::BadUsage;
  o.problem = std::move(problem);
  return o;
}

}  // namespace

DesktopOptions ParseDesktopOptions(const std::vector<std::string>& args) {
  DesktopOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.action = DesktopOptions::Action::Help;
      return o;
    }
    if (a == "--version") {
      o.action = DesktopOptions::Action::Version;
      return o;
    }
    if (a == "--zoom") {
      if (i + 1 >= args.size()) return Bad("--zoom needs a number from 1 to 4");
      if (!ParseZoom(args[++i], o.zoom)) return Bad("bad zoom '" + args[i] + "': give a number from 1 to 4");
      o.zoomGiven = true;
      continue;
    }
    if (a == "--fullscreen") {
      o.fullscreen = true;
      continue;
    }
    if (a == "--mute") {
      o.mute = true;
      continue;
    }
    if (a == "--fresh") {
      o.fresh = true;
      continue;
    }
    if (a == "--record" || a == "--replay" || a == "--state-on-exit") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Bad(a + " needs a file name");
      (a == "--record" ? o.record : a == "--replay" ? o.replay : o.stateOnExit) = args[++i];
      continue;
    }
    if (a == "--computer" || a == "--level") {
      if (i + 1 >= args.size())
        return Bad(a == "--computer" ? "--computer needs left, right or both" : "--level needs a number from 1 to 5");
      if (!ParseComputer(a, args[++i], o))
        return Bad(a == "--computer" ? "bad wells '" + args[i] + "' for --computer: give left, right or both"
                                     : "bad level '" + args[i] + "': give a number from 1 to 5");
      continue;
    }
    if (a == "--demo") {
      if (i + 1 >= args.size()) return Bad("--demo needs a stage number from 1 to 20");
      if (!ParseStage(args[++i], o.demo)) return Bad("bad stage '" + args[i] + "' for --demo: give a number from 1 to 20");
      continue;
    }
    if (std::string problem; ParseNetOption(args, i, o.net, problem)) {
      if (!problem.empty()) return Bad(problem);
      continue;
    }
    return Bad("unknown argument '" + a + "'");
  }
  // A demo is a replay of its own, and plays the one-player game the computer has no part in.
  if (o.demo != 0 && !o.replay.empty()) return Bad("--demo and --replay cannot be used together");
  if (o.demo != 0 && o.computer != 0) return Bad("--demo and --computer cannot be used together");
  if (const std::string problem = CheckNetOptions(o.net); !problem.empty()) return Bad(problem);
  if (o.net.mode != NetOptions::Mode::Local) {
    const char* local = !o.replay.empty() ? "--replay" : o.computer != 0 ? "--computer" : o.demo != 0 ? "--demo" : nullptr;
    if (local) return Bad(std::string(local) + " is for a game on one machine, not with --host or --join");
  }
  return o;
}

std::string DesktopUsage() {
  return "Usage: vorlix [--zoom N] [--fullscreen] [--mute] [--fresh]\n"
         "       vorlix [--zoom N] [--fullscreen] [--mute] [--replay FILE] [--record FILE] [--state-on-exit FILE]\n"
         "       vorlix [--zoom N] [--fullscreen] [--mute] --demo N [--record FILE] [--state-on-exit FILE]\n"
         "       vorlix [--zoom N] [--fullscreen] [--mute] [--fresh] [--computer left|right|both] [--level N]\n"
         "       vorlix [--zoom N] [--fullscreen] [--mute] --host [PORT] [--delay MS] [--side left|right]\n"
         "              [--lockstep] [--record FILE] [--state-on-exit FILE]\n"
         "       vorlix [--zoom N] [--fullscreen] [--mute] --join HOST[:PORT] [--record FILE] [--state-on-exit FILE]\n"
         "       vorlix [--zoom N] [--fullscreen] [--mute] --online [SERVER[:PORT]] [--room CODE | --watch CODE]\n"
         "              [--delay MS] [--side left|right] [--lockstep] [--record FILE] [--state-on-exit FILE]\n"
         "       vorlix -h | --help | --version\n"
         "A keyboard-driven puzzle game for one or two players; the keys are listed in vorlix(6).\n"
         "\n"
         "  --zoom N               show every pixel of the game as an N x N block (N from 1 to 4; by\n"
         "                         default the largest that keeps the window within two thirds of the\n"
         "                         screen)\n"
         "  --fullscreen           start in fullscreen; F11 or Alt+Enter switches between window and\n"
         "                         fullscreen at any time\n"
         "  --mute                 play without sound (M switches the sound on and off at any time,\n"
         "                         and the game remembers it; --mute is for this run only)\n"
         "  --fresh                neither read nor write the saved settings and progress\n"
         "                         (~/.config/vorlix/settings.ini, ~/.local/state/vorlix/progress.ini)\n"
         "  --record FILE          write the session to FILE as it is played, a script for vorlix-script\n"
         "  --replay FILE          play the script in FILE, then hand the game over to the keyboard\n"
         "  --demo N               show how stage N (1 to 20) is cleared, then hand the result screen\n"
         "                         over to the keyboard: Space goes on to the next stage\n"
         "  --state-on-exit FILE   write the game's state as JSON to FILE when the window closes\n"
         "  --computer left|right|both\n"
         "                         the computer plays that well of WALL and BINGO games\n"
         "                         (both: a demonstration); on the menu C changes the wells, L the level\n"
         "  --level N              the computer's level, 1 (slow and careless) to 5 (strongest), default 3\n" +
         NetUsage() +
         "  -h, --help             print this help and exit\n"
         "  --version              print the version and exit\n"
         "\n"
         "Gamepads can be plugged in at any time: the first plays the right-hand well, the second\n"
         "the left-hand one. D-pad or left stick move, A or Start is Space, B is Escape, Y gives up,\n"
         "Back with a shoulder button swaps the two pads' wells.\n";
}

}  // namespace vorlix
