// vorlix-arena: computer players against each other, as many games as asked, at full speed.
#include <charconv>
#include <cstdio>
#include <string>

#include "arena.h"
#include "computer.h"
#include "state.h"

namespace {

// Printed on stdout for --help, and on stderr after every argument error.
constexpr const char* kUsage =
    "Usage: vorlix-arena --mode wall|bingo --left L --right R --games N --seed S [--speed K]\n"
    "Plays N games of two computer players through the game on a virtual clock and prints wins,\n"
    "losses, draws and the end codes. L and R are levels 1 to 5 or 'random' (random keys).\n"
    "The players change wells after half of the games. K is the menu's speed, 1 to 9 (default 2).\n";

// The whole text must be a decimal integer within lo..hi. "12x" fails because not all of it is
// consumed, and "" fails too. from_chars takes a leading '-' but not '+' or spaces.
bool Number(const std::string& text, long long lo, long long hi, long long& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty() && out >= lo && out <= hi;
}

// Accepts "random" or a number within the computer's lowest to highest level.
bool Level(const std::string& text, int& out) {
  if (text == "random") {
    out = vorlix::computer::kRandomLevel;
    return true;
  }
  long long n = 0;
  if (!Number(text, vorlix::computer::kLowestLevel, vorlix::computer::kHighestLevel, n)) return false;
  out = static_cast<int>(n);
  return true;
}

// Returns exit status 2 so that main can return it directly.
int Bad(const std::string& problem) {
  std::fprintf(stderr, "vorlix-arena: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vorlix::arena::Options o;
  bool mode = false, left = false, right = false;
  // Every option except --help takes a value, so the loop consumes the arguments in pairs.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // An option at the end of the line with no value after it is refused, even an unknown one.
    if (i + 1 >= argc) return Bad(a + " needs a value");
    const std::string v = argv[++i];
    long long n = 0;
    if (a == "--mode") {
      if (v == "wall") o.mode = vorlix::kModeWall;
      else if (v == "bingo") o.mode = vorlix::kModeBingo;
      else return Bad("bad mode '" + v + "': give wall or bingo");
      mode = true;
    } else if (a == "--left" || a == "--right") {
      // --left fills level slot 0 (side A) and --right fills slot 1 (side B).
      if (!Level(v, o.levels[a == "--left" ? 0 : 1])) return Bad("bad level '" + v + "': give 1 to 5 or random");
      (a == "--left" ? left : right) = true;
    } else if (a == "--games") {
      if (!Number(v, 1, 1000000, n)) return Bad("bad number of games '" + v + "'");
      o.games = static_cast<int>(n);
    } else if (a == "--seed") {
      // The seed must lie within 0 to 2^53.
      if (!Number(v, 0, 1LL << 53, n)) return Bad("bad seed '" + v + "'");
      o.seed = n;
    } else if (a == "--speed") {
      if (!Number(v, 1, 9, n)) return Bad("bad speed '" + v + "': give 1 to 9");
      o.speed = static_cast<int>(n);
    } else {
      return Bad("unknown argument '" + a + "'");
    }
  }
  // --games, --seed and --speed keep Options' defaults when they are not given.
  if (!mode || !left || !right) return Bad("--mode, --left and --right are needed");
  const vorlix::arena::Summary s = vorlix::arena::RunMatches(o);
  std::fputs(vorlix::arena::Report(o, s).c_str(), stdout);
  return 0;
}
