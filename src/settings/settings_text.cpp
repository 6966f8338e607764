// The text of the settings and progress files: parsing line by line, keeping every good line, and
// writing them back in one fixed order.
#include "settings_text.h"

#include <cctype>
#include <functional>
#include <map>

#include "state.h"
#include "tables.h"

namespace vorlix::settings {
namespace {

// Removes spaces and tabs at both ends, and carriage returns only at the end, so a file saved with
// CRLF line ends reads the same as one with plain newlines.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Plain decimal digits, at most three: "+3", "03x" or "1e2" are typing mistakes, not numbers.
std::optional<int> Number(std::string_view v) {
  // Capping the size at three digits before the loop keeps n at 999 or below, so it cannot
  // overflow. An empty value is also not a number.
  if (v.empty() || v.size() > 3) return std::nullopt;
  int n = 0;
  for (const char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Both bounds are inclusive. For example, InRange("4", 1, 4) gives 4, while InRange("5", 1, 4) and
// InRange("04x", 1, 4) give nothing.
std::optional<int> InRange(std::string_view v, int lowest, int highest) {
  const auto n = Number(v);
  if (!n || *n < lowest || *n > highest) return std::nullopt;
  return n;
}

// Gives the position of the exact, case-sensitive match, so the order of `words` decides the
// stored value: with {"no", "yes"}, "yes" is 1 and "Yes" is refused.
template <typename Words>
std::optional<int> OneOf(std::string_view v, const Words& words) {
  int i = 0;
  for (const std::string_view w : words) {
    if (v == w) return i;
    ++i;
  }
  return std::nullopt;
}

// The port of a server: 1 to 65535 in plain decimal digits.
bool Port(std::string_view v) {
  // Checking for digits only and at most five of them before stol means stol always gets a plain
  // number that fits. "0" and "70000" are then refused by the range check.
  if (v.empty() || v.size() > 5 || v.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const long n = std::stol(std::string(v));
  return n >= 1 && n <= 65535;
}

// Checks each dot-separated label in turn. An empty label refuses a leading, trailing or doubled
// dot, as in "a..b" or "host.". Labels made only of digits pass, which is how dotted IPv4
// addresses get through.
bool HostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (;;) {
    const size_t dot = host.find('.');
    const std::string_view label = host.substr(0, dot);
    if (label.empty() || label.size() > 63) return false;
    for (const char c : label)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    if (dot == std::string_view::npos) return true;
    host.remove_prefix(dot + 1);
  }
}

// The menu's lines: their names in the file, and how a value is written (the mode by its name, the
// block type as the menu shows it, 1 to 3, the rest as numbers).
constexpr std::string_view kMenuNames[7] = {"", "menu.mode", "menu.blocktype", "menu.stage", "menu.blocks", "menu.colours", "menu.speed"};
// The index in these arrays is the stored value: mode 0 is "vorlix", and computer 0 is "none"
// through 3 "both", matching Settings::computer.
constexpr std::array<std::string_view, 3> kModes = {"vorlix", "wall", "bingo"};
constexpr std::array<std::string_view, 4> kComputers = {"none", "left", "right", "both"};

// Built once, on the first call, by running InitTables on a fresh GameState. Only its optMin and
// optMax are read here.
const GameState& Tables() {
  static const GameState tables = [] {
    GameState s;
    InitTables(s);
    return s;
  }();
  return tables;
}

std::optional<int16_t> MenuValue(int line, std::string_view v) {
  const GameState& t = Tables();
  std::optional<int> n;
  if (line == 1) n = OneOf(v, kModes);
  else if (line == 2) {
    if ((n = InRange(v, 1, 3))) *n -= 1;
  }
  else n = InRange(v, t.optMin[line], t.optMax[line] - 1);
  if (!n) return std::nullopt;
  return static_cast<int16_t>(*n);
}

std::string MenuText(int line, int16_t value) {
  if (line == 1) return std::string(kModes[value]);
  if (line == 2) return std::to_string(value + 1);
  return std::to_string(value);
}

// Reads `name = value` lines; `take` answers whether it accepted the pair (an empty answer) or why not.
void ParseLines(std::string_view text, const std::function<std::string(std::string_view, std::string_view)>& take,
                std::vector<std::string>& problems) {
  // Maps each name to the line it first appeared on, for the repeat message. std::less<> allows
  // lookups without building a string.
  std::map<std::string, int, std::less<>> seen;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    // cut marks the last piece of a text that does not end in a newline.
    const bool cut = end == std::string_view::npos;
    const std::string_view raw = text.substr(0, cut ? text.size() : end);
    // Dropping the newline along with the line means a text ending in "\n" stops here, with no
    // empty line counted after it.
    text.remove_prefix(cut ? text.size() : end + 1);
    const std::string where = "line " + std::to_string(number) + ": ";
    // The length is checked on the raw line, so spaces and a trailing '\r' count toward kMaxLine.
    if (raw.size() > kMaxLine) {
      problems.push_back(where + "longer than " + std::to_string(kMaxLine) + " characters");
      continue;
    }
    const std::string_view line = Trim(raw);
    // Blank and comment lines are skipped before the cut-off check, so a final comment without a
    // newline is no problem.
    if (line.empty() || line.front() == '#') continue;
    if (cut) {
      problems.push_back(where + "cut off (no end of line)");
      continue;
    }
    // Only the first '=' splits the line, so a value may itself contain '='.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      problems.push_back(where + "not 'name = value'");
      continue;
    }
    const std::string_view name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    // A name counts as seen even when its value is refused, so a later line repeating it with a
    // good value is still a repeat.
    if (auto [it, fresh] = seen.emplace(std::string(name), number); !fresh) {
      problems.push_back(where + "'" + std::string(name) + "' again (first on line " + std::to_string(it->second) + ")");
      continue;
    }
    if (const std::string why = take(name, value); !why.empty()) problems.push_back(where + why);
  }
}

}  // namespace

// The bracketed form needs a colon inside the brackets and only hex digits, colons and dots, then
// nothing or ":PORT" after ']'. For example, "[::1]:8080" passes and "[::1]x" is refused.
bool ServerAddress(std::string_view value) {
  std::string_view port;
  if (!value.empty() && value.front() == '[') {
    const size_t close = value.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view v6 = value.substr(1, close - 1);
    if (v6.find(':') == std::string_view::npos || v6.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return false;
    port = value.substr(close + 1);
    if (!port.empty() && port.front() != ':') return false;
  } else {
    // Without brackets, the host is everything before the first colon. So "::1" fails on its empty
    // host, and "host:" leaves ":" and fails in Port.
    const size_t colon = value.find(':');
    if (!HostName(value.substr(0, colon))) return false;
    if (colon != std::string_view::npos) port = value.substr(colon);
  }
  // substr(1) drops the colon in front of the port.
  return port.empty() || Port(port.substr(1));
}

void ParseSettings(std::string_view text, Settings& s, std::vector<std::string>& problems) {
  Bindings read;
  // -1 marks an action the file did not name.
  read.fill(-1);
  const auto take = [&s, &read](std::string_view name, std::string_view value) -> std::string {
    const std::string bad = "bad value '" + std::string(value) + "' for " + std::string(name);
    if (name == "zoom") {
      // "fit" is stored as zoom 0.
      const auto n = value == "fit" ? std::optional<int>(0) : InRange(value, 1, 4);
      if (!n) return bad + " (fit or 1 to 4)";
      s.zoom = *n;
      return {};
    }
    if (name == "fullscreen") {
      const auto n = OneOf(value, std::array<std::string_view, 2>{"no", "yes"});
      if (!n) return bad + " (yes or no)";
      s.fullscreen = *n == 1;
      return {};
    }
    if (name == "sound") {
      const auto n = OneOf(value, std::array<std::string_view, 2>{"off", "on"});
      if (!n) return bad + " (on or off)";
      s.sound = *n == 1;
      return {};
    }
    if (name == "computer") {
      const auto n = OneOf(value, kComputers);
      if (!n) return bad + " (none, left, right or both)";
      s.computer = *n;
      return {};
    }
    if (name == "level") {
      const auto n = InRange(value, 1, 5);
      if (!n) return bad + " (1 to 5)";
      s.level = *n;
      return {};
    }
    if (name == "server") {
      if (!ServerAddress(value)) return bad + " (HOST or HOST:PORT; an IPv6 address in brackets)";
      s.server = std::string(value);
      return {};
    }
    for (int line = 1; line <= 6; ++line)
      if (name == kMenuNames[line]) {
        const auto v = MenuValue(line, value);
        if (!v) return bad;
        s.menu[line] = v;
        return {};
      }
    for (int a = 0; a < kActionCount; ++a)
      if (name == InfoOf(static_cast<Action>(a)).key) {
        const int16_t place = PlaceNamed(value);
        if (place < 0) return bad + " (not a key that can be bound)";
        // Places are only collected here. They are judged as a whole once every line has been
        // read.
        read[a] = place;
        return {};
      }
    return "unknown name '" + std::string(name) + "'";
  };
  ParseLines(text, take, problems);
  // The keys as a whole: an action the file leaves out keeps its default place, and one key for two
  // actions would leave one of them unplayable, so then every key goes back to its default.
  Bindings keys = DefaultBindings();
  // For example, if the file moves left.up to a place another action holds by default and leaves
  // that action out, the two collide below.
  for (int a = 0; a < kActionCount; ++a)
    if (read[a] >= 0) keys[a] = read[a];
  for (int a = 0; a < kActionCount; ++a)
    for (int b = a + 1; b < kActionCount; ++b)
      if (keys[a] == keys[b]) {
        // Only the first colliding pair is named. Returning leaves s.keys as it was, which for a
        // fresh Settings is the defaults.
        problems.push_back("keys: " + std::string(NameOfPlace(keys[a])) + " is both " + std::string(InfoOf(static_cast<Action>(a)).key) +
                           " and " + std::string(InfoOf(static_cast<Action>(b)).key) + "; all keys are back to their defaults");
        return;
      }
  s.keys = keys;
}

// Writes in a fixed order, using the same words the parser accepts. The server line is left out
// when the server is empty, as is each unset menu line.
std::string FormatSettings(const Settings& s) {
  std::string out =
      "# vorlix settings, written by the game whenever they change (see vorlix(6)).\n"
      "# Delete a line to give that setting its default, or the file to reset them all.\n";
  out += "zoom = " + (s.zoom == 0 ? std::string("fit") : std::to_string(s.zoom)) + "\n";
  out += std::string("fullscreen = ") + (s.fullscreen ? "yes" : "no") + "\n";
  // s.computer must be 0 to 3 to index kComputers.
  out += "computer = " + std::string(kComputers[s.computer]) + "\n";
  out += "level = " + std::to_string(s.level) + "\n";
  out += std::string("sound = ") + (s.sound ? "on" : "off") + "\n";
  if (!s.server.empty()) out += "server = " + s.server + "\n";
  for (int line = 1; line <= 6; ++line)
    if (s.menu[line]) out += std::string(kMenuNames[line]) + " = " + MenuText(line, *s.menu[line]) + "\n";
  out += "# The players' keys by their place on a US keyboard, whatever your layout prints on them.\n";
  for (int a = 0; a < kActionCount; ++a)
    out += std::string(InfoOf(static_cast<Action>(a)).key) + " = " + std::string(NameOfPlace(s.keys[a])) + "\n";
  return out;
}

// A "cleared" line lists stage numbers separated by spaces. They go into a fresh Progress that
// replaces p only if every word is a stage from 1 to 20, so one bad word drops the whole line. An
// empty value clears every stage.
void ParseProgress(std::string_view text, Progress& p, std::vector<std::string>& problems) {
  const auto take = [&p](std::string_view name, std::string_view value) -> std::string {
    if (name != "cleared") return "unknown name '" + std::string(name) + "'";
    Progress read;
    while (!value.empty()) {
      const size_t space = value.find(' ');
      const std::string_view word = value.substr(0, space);
      // Trimming after each space lets several spaces separate two numbers.
      value = space == std::string_view::npos ? std::string_view{} : Trim(value.substr(space));
      const auto stage = InRange(word, 1, 20);
      if (!stage) return "bad stage '" + std::string(word) + "' (1 to 20)";
      read.cleared[*stage] = true;
    }
    p = read;
    return {};
  };
  ParseLines(text, take, problems);
}

// Writes the stages in ascending order. With none cleared, the line is just "cleared =", which
// reads back as no stages.
std::string FormatProgress(const Progress& p) {
  std::string out =
      "# vorlix progress: the stages cleared, shown in the ring on the title.\n"
      "# Delete this file to start again with none.\n"
      "cleared =";
  for (int stage = 1; stage <= 20; ++stage)
    if (p.cleared[stage]) {
      out += ' ';
      out += std::to_string(stage);
    }
  return out + "\n";
}

}  // namespace vorlix::settings
