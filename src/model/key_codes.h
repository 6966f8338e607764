// The keys the game knows, by name and virtual-key code: the one table that the core's key
// constants, the desktop key map, the script runner and the scenario checker all read.
#pragma once
#include <cstdint>
#include <string_view>

namespace vorlix {

struct KeyName {
  std::string_view name;
  int16_t code;
};

// One entry a line, `{"Name", code},`: tests/scenarios/run_scenario.py reads the entries of this
// list from this file. Letters and digits are named by their character and coded by it.
inline constexpr KeyName kKeyNames[] = {
    {"Escape", 27},
    {"Space", 32},
    {"Left", 37},
    {"Up", 38},
    {"Right", 39},
    {"Down", 40},
    {"0", 48}, {"1", 49}, {"2", 50}, {"3", 51}, {"4", 52},
    {"5", 53}, {"6", 54}, {"7", 55}, {"8", 56}, {"9", 57},
    {"A", 65}, {"B", 66}, {"C", 67}, {"D", 68}, {"E", 69}, {"F", 70}, {"G", 71},
    {"H", 72}, {"I", 73}, {"J", 74}, {"K", 75}, {"L", 76}, {"M", 77}, {"N", 78},
    {"O", 79}, {"P", 80}, {"Q", 81}, {"R", 82}, {"S", 83}, {"T", 84}, {"U", 85},
    {"V", 86}, {"W", 87}, {"X", 88}, {"Y", 89}, {"Z", 90},
};

// The code of a named key, or -1.
constexpr int16_t KeyCodeOf(std::string_view name) {
  for (const KeyName& k : kKeyNames)
    if (k.name == name) return k.code;
  return -1;
}

// Virtual-key codes the game reads; a name missing from the table stops the build.
namespace vk {
consteval int16_t Named(std::string_view name) {
  const int16_t code = KeyCodeOf(name);
  if (code < 0) throw "no such key in kKeyNames";
  return code;
}
constexpr int Escape = Named("Escape"), Space = Named("Space"), Left = Named("Left"), Up = Named("Up"),
            Right = Named("Right"), Down = Named("Down");
constexpr int A = Named("A"), D = Named("D"), J = Named("J"), K = Named("K"), P = Named("P"), Q = Named("Q"),
            T = Named("T"), W = Named("W"), X = Named("X");
}  // namespace vk

}  // namespace vorlix
