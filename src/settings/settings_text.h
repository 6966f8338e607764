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
// - The meeting server is kept as the player wrote it, and written back the same.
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
  // The meeting server for `--online`: HOST or HOST:PORT as written, "" for none.
  std::string server;
  bool operator==(const Settings&) const = default;
};

struct Progress {
  std::array<bool, 21> cleared{};  // stages 1..20
  bool operator==(const Progress&) const = default;
};

// Whether `value` can be the meeting server: a host name or IPv4 address (letters, digits, '-' and
// '_' in dot-separated labels of 1 to 63), or an IPv6 address in brackets, then optionally :PORT
// with PORT from 1 to 65535.
bool ServerAddress(std::string_view value);

void ParseSettings(std::string_view text, Settings& s, std::vector<std::string>& problems);
std::string FormatSettings(const Settings& s);
void ParseProgress(std::string_view text, Progress& p, std::vector<std::string>& problems);
std::string FormatProgress(const Progress& p);

}  // namespace vorlix::settings
