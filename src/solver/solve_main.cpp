// vorlix-solve: finds key presses that clear the single-player stages, checks each through the
// script runner on the real game, and writes them as vorlix-script scripts.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "scripts.h"
#include "search.h"
#include "tables.h"

namespace {

using namespace vorlix;
using namespace vorlix::solver;

// Printed to stdout for --help and to stderr after an unknown argument or a missing mode, both of
// which exit with status 2.
const char* kUsage =
    "usage: vorlix-solve --stage N [OPTIONS]   print a script that clears stage N (1-20)\n"
    "       vorlix-solve --all DIR [OPTIONS]   write DIR/stageNN.vsc for every stage cleared, DIR/campaign.vsc\n"
    "                                          (all of them in one run) and DIR/README.md with the summary table\n"
    "options: --nodes K, --beam W, --plan P, --floors LIST, --trace\n"
    "K bounds the positions each pass expands (default 100000): a best-first look of K/4, a beam of\n"
    "W a layer (default 1000), a chain of aims (break this wall with a match of that colour, then\n"
    "the next) keeping P positions a layer (default 100), with K/50 positions an aim and 40 K in\n"
    "all, then two best-first orders of K; at a margin of more than 120 ticks, then of more than 60\n"
    "(the first look and the beam only), then at any: --floors 121,61q,1, q marking a pass that runs\n"
    "the first look and the beam only. 0 turns the beam or the chain off. No play\n"
    "tick is out of bounds. --trace tells on stderr how each search ended and what it cost.\n"
    "Every solution is played through the script runner on the real game before it counts. A stage\n"
    "not cleared is reported as \"no way found within these bounds\" with the bounds: a search that\n"
    "ends without a way does not show that there is none.\n"
    "Exit status 0 when every stage asked for is cleared, 1 when one is not, 2 on bad arguments.\n";

// One stage's outcome: verified is true only when the search found a way and its script then
// cleared the stage on the real game; otherwise why holds one line saying which of the two failed.
struct Solved {
  int stage;
  Solution solution;
  bool verified;
  std::string why;
};

// Searches from the stage's map in the loaded tables, then plays the generated stage script
// through ScriptClears for that stage alone; a found solution that the real game refuses stays
// unverified, with ScriptClears' reason in why.
Solved SolveAndCheck(const GameState& tables, int stage, const Bounds& bounds) {
  Solved r{stage, SolveStage(tables.stageMap[stage], bounds), false, ""};
  // An unfound way says what was searched and no more: no search here proves a stage unclearable.
  if (!r.solution.found) r.why = "no way found within these bounds: " + r.solution.bounds;
  else r.verified = ScriptClears(StageScript(stage, r.solution), {stage}, false, &r.why);
  return r;
}

// One Markdown row under kTableHead's six columns; an unverified stage shows dashes for moves,
// ticks and margin but still reports search time and positions. snprintf truncates anything past
// 200 characters.
std::string TableRow(const Solved& r) {
  char line[200];
  if (r.verified)
    std::snprintf(line, sizeof line, "| %d | %zu | %d | %d | %.2f | %lld |", r.stage, r.solution.presses.size(),
                  r.solution.clearTick, r.solution.margin, r.solution.seconds, static_cast<long long>(r.solution.nodes));
  else
    std::snprintf(line, sizeof line, "| %d | - | - | - | %.2f | %lld |", r.stage, r.solution.seconds,
                  static_cast<long long>(r.solution.nodes));
  return line;
}

const char* kTableHead =
    "| Stage | Moves | Ticks | Margin (ticks) | Search (s) | Positions |\n"
    "|---|---|---|---|---|---|\n";

// Returns the stream's state after the write, so false covers both a file that could not be opened
// and a write that failed.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

// Solves stages 1 to 20 in order, printing each row to stderr as it comes and the whole table to
// stdout at the end. It then writes the readme and the campaign. Any write failure or a failing
// campaign returns 1 at once; otherwise the result is 0 only when every stage was verified.
int All(const GameState& tables, const std::filesystem::path& dir, const Bounds& bounds) {
  std::filesystem::create_directories(dir);
  std::vector<Solved> all;
  std::vector<Solution> solutions;
  std::string table = kTableHead;
  double total = 0;
  bool everyOne = true;
  std::string unsolved;
  for (int stage = 1; stage <= 20; ++stage) {
    if (bounds.trace) *bounds.trace << "stage " << stage << ":\n";
    Solved r = SolveAndCheck(tables, stage, bounds);
    total += r.solution.seconds;
    table += TableRow(r) + "\n";
    std::cerr << TableRow(r) << (r.verified ? "" : "  " + r.why) << '\n';
    char name[32];
    std::snprintf(name, sizeof name, "stage%02d.vsc", stage);
    // Deleting the stage's script here keeps the directory from holding a script for a stage this
    // run did not clear.
    if (!r.verified) std::filesystem::remove(dir / name);
    if (r.verified && !WriteFile(dir / name, StageScript(stage, r.solution))) {
      std::cerr << "vorlix-solve: cannot write " << (dir / name) << '\n';
      return 1;
    }
    everyOne = everyOne && r.verified;
    if (!r.verified) unsolved += "- stage " + std::to_string(stage) + ": " + r.why + "\n";
    // Every stage keeps a slot at index stage - 1, and found is overwritten with verified. This
    // means the campaign and the stage list below count only stages the real game cleared.
    solutions.push_back(r.solution);
    solutions.back().found = r.verified;
  }
  char totals[200];
  std::snprintf(totals, sizeof totals, "\nAll twenty stages searched in %.1f s (%lld positions at most per search).\n", total,
                static_cast<long long>(bounds.maxNodes));
  if (!unsolved.empty()) unsolved = "\nNo way found within these bounds (which says nothing of whether one exists):\n\n" + unsolved;
  std::cout << table << totals;
  // If README.head.md is missing, the stream reads as empty and the readme begins with the table
  // itself.
  std::ifstream head(dir / "README.head.md");
  const std::string readme((std::istreambuf_iterator<char>(head)), std::istreambuf_iterator<char>());
  if (!WriteFile(dir / "README.md", readme + table + totals + unsolved)) {
    std::cerr << "vorlix-solve: cannot write into " << dir << '\n';
    return 1;
  }
  // The campaign over the stages cleared, written only when it clears every one of them in one run.
  const std::string campaign = CampaignScript(solutions);
  std::vector<int> stages;
  // Lists the verified stage numbers, so ScriptClears checks the campaign against exactly the
  // stages it should clear.
  for (int s = 1; s <= 20; ++s)
    if (solutions[s - 1].found) stages.push_back(s);
  std::string why;
  // A campaign that fails removes campaign.vsc and returns 1 even when all twenty stages were
  // cleared; README.md has already been written by then.
  if (!ScriptClears(campaign, stages, true, &why)) {
    std::cerr << "vorlix-solve: the campaign does not clear its stages: " << why << '\n';
    std::filesystem::remove(dir / "campaign.vsc");
    return 1;
  }
  if (!WriteFile(dir / "campaign.vsc", campaign)) {
    std::cerr << "vorlix-solve: cannot write " << (dir / "campaign.vsc") << '\n';
    return 1;
  }
  return everyOne ? 0 : 1;
}

// "121,61q,1": the passes' least margins in order, q marking a quick pass.
bool ParseFloors(const std::string& text, std::vector<MarginFloor>& floors) {
  // Example: "61q" sets quick, drops the q, and gives least = 61. Items are limited to six digits,
  // so stoi cannot overflow. Empty items, as in "121,,1", and 0 are refused, and floors is left
  // untouched unless the whole list parses.
  std::vector<MarginFloor> parsed;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    MarginFloor f;
    f.quick = !item.empty() && item.back() == 'q';
    if (f.quick) item.pop_back();
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos || item.size() > 6) return false;
    f.least = std::stoi(item);
    if (f.least < 1) return false;
    parsed.push_back(f);
  }
  if (parsed.empty()) return false;
  floors = parsed;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int stage = 0;
  std::string dir;
  Bounds bounds;
  // An option that takes a value matches only when another argument follows it; otherwise it falls
  // through to the unknown-argument error. atoi and atoll read text that is not a number as 0, so
  // --beam x turns the beam off while --stage x or --nodes x is refused.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--stage" && hasValue) {
      stage = std::atoi(argv[++i]);
      if (stage < 1 || stage > 20) {
        std::cerr << "vorlix-solve: the stage is a number from 1 to 20\n" << kUsage;
        return 2;
      }
    } else if (a == "--all" && hasValue) {
      dir = argv[++i];
    } else if (a == "--beam" && hasValue) {
      bounds.beamWidth = std::atoi(argv[++i]);
      if (bounds.beamWidth < 0) {
        std::cerr << "vorlix-solve: --beam wants a width of 0 (no beam) or more\n";
        return 2;
      }
    } else if (a == "--plan" && hasValue) {
      bounds.planWidth = std::atoi(argv[++i]);
      if (bounds.planWidth < 0) {
        std::cerr << "vorlix-solve: --plan wants a width of 0 (no chain of aims) or more\n";
        return 2;
      }
    } else if (a == "--floors" && hasValue) {
      if (!ParseFloors(argv[++i], bounds.marginFloors)) {
        std::cerr << "vorlix-solve: --floors wants margins of 1 or more, each with q if quick, as in 121,61q,1\n";
        return 2;
      }
    } else if (a == "--trace") {
      bounds.trace = &std::cerr;
    } else if (a == "--nodes" && hasValue) {
      bounds.maxNodes = std::atoll(argv[++i]);
      if (bounds.maxNodes < 1) {
        std::cerr << "vorlix-solve: --nodes wants a positive number\n";
        return 2;
      }
    } else {
      std::cerr << "vorlix-solve: unknown argument '" << a << "'\n" << kUsage;
      return 2;
    }
  }
  // Exactly one of --stage and --all must be given. Neither or both prints the usage and exits
  // with 2; a repeated --stage or --all keeps the last value.
  if ((stage == 0) == dir.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  GameState tables;
  InitTables(tables);
  if (!dir.empty()) return All(tables, dir, bounds);
  const Solved r = SolveAndCheck(tables, stage, bounds);
  // The one-row table goes to stderr, so stdout carries only the script and can be redirected
  // straight into a file.
  std::cerr << kTableHead << TableRow(r) << '\n';
  if (!r.verified) {
    std::cerr << "vorlix-solve: stage " << stage << ": " << r.why << '\n';
    return 1;
  }
  std::cout << StageScript(stage, r.solution);
  return 0;
}
