// What the settings and progress files hold, and their text: one `name = value` a line, `#` comments.
//
//   Settings s;                                   // the defaults
//   std::vector<std::string> problems;
//   ParseSettings(text, s, problems);             // every good line taken, each bad one named
//   std::string text = FormatSettings(s);         // what the store writes
//
// Rules:
// - A line that cannot be read (no `=`, an unknown or repeated name, a value of the wrong kind or out
//   of range, more than kMaxLine characters) is a problem; its setting keeps its default and every
//   other line is still taken. A missing line is no problem: the default stands, so deleting a line
//   resets one setting.
// - The last line must end with a newline: one that does not was cut off, and is a problem.
// - The menu's values are optional: unset, the menu starts as it always has.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_places.h"

namespace vorlix::settings {

constexpr size_t kMaxLine = 200;

struct Settings {
  int zoom = 0;  // 1..4, or 0: the largest that fits the desktop
  bool fullscreen = false;
  int computer = 0;  // the wells the computer plays: 0 none, 1 left, 2 right, 3 both
  int level = 3;     // its level, 1..5
  bool sound = true;  // false: muted (M in the game, or --mute)
  // The menu's lines 1..6 (index 0 unused) when a game was last started.
  std::array<std::optional<int16_t>, 7> menu{};
  Bindings keys = DefaultBindings();
  bool operator==(const Settings&) const = default;
};

struct Progress {
  std::array<bool, 21> cleared{};  // stages 1..20
  bool operator==(const Progress&) const = default;
};

void ParseSettings(std::string_view text, Settings& s, std::vector<std::string>& problems);
std::string FormatSettings(const Settings& s);
void ParseProgress(std::string_view text, Progress& p, std::vector<std::string>& problems);
std::string FormatProgress(const Progress& p);

}  // namespace vorlix::settings
