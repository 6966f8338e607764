// The stage search over the positions in which the hole is idle (the steps of steps.h): a beam
// ordered by an estimate that plans the walls to break, two best-first orders by presses made and
// other estimates, and the plan's chain of aims; each finds ways that the others miss.
#include "search.h"

#include <algorithm>
#include <ctime>
#include <queue>
#include <sstream>

#include "estimates.h"
#include "plan.h"
#include "steps.h"

namespace vorlix::solver {
namespace {

// Processor seconds used so far: the search runs on one thread, and on a machine shared with other
// work its figures would otherwise measure the others too.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Plays the steps that led to node `last` again from the start, collecting the presses.
bool Replay(const SoloState& start, const std::vector<Node>& nodes, int32_t last, Solution& out) {
  return ReplaySteps(start, StepsTo(nodes, last), out);
}

struct Strategy {
  int32_t (*estimate)(const SoloState&);
  int32_t weight;  // presses an estimated unit is worth
};
constexpr Strategy kStrategies[] = {{StageEstimate, 8}, {WallEstimate, 3}};
constexpr Strategy kBeamStrategy{ChainEstimate, 5};

// One best-first search; true with `out` filled when the goal is slid.
bool Search(const SoloState& start, const Strategy& how, int32_t floor, const Bounds& bounds, Solution& out) {
  std::vector<Node> nodes;
  std::priority_queue<Entry> open;
  Visited seen;
  const int32_t h0 = how.estimate(start);
  if (h0 < 0) return false;
  nodes.push_back({start, -1, {}, 0, kFar, false, h0});
  seen.Earlier(start);
  open.push({how.weight * h0, kFar, 0});
  int64_t expanded = 0;
  while (!open.empty() && expanded < bounds.maxNodes) {
    const Entry e = open.top();
    open.pop();
    Node& lazy = nodes[e.index];
    if (!lazy.done && lazy.estimate < 0) {
      // Children wait in the queue with their parent's estimate; their own is worked out once
      // they come up, and they go back if it is worse.
      lazy.estimate = how.estimate(lazy.s);
      if (lazy.estimate < 0) continue;
      const int32_t f = lazy.moves + how.weight * lazy.estimate;
      if (f > e.f) {
        open.push({f, e.margin, e.index});
        continue;
      }
    }
    const Node node = nodes[e.index];
    if (node.done) {
      out.nodes += expanded;
      return Replay(start, nodes, e.index, out);
    }
    ++expanded;
    const Reach reach = HoleReach(node.s);
    for (const Action& a : Actions(node.s, reach)) {
      Node child;
      bool matched = false;
      if (!Child(node, e.index, a, reach, floor, child, matched)) continue;
      if (child.s.gameState != 5 && ShutIn(child.s)) continue;
      int32_t h = node.estimate;
      if (child.s.gameState == 5) {
        child.done = true;
        h = 0;
      } else if (!seen.Earlier(child.s)) {
        continue;
      }
      nodes.push_back(child);
      open.push({child.moves + how.weight * h, std::min(child.margin, kFar), static_cast<int32_t>(nodes.size() - 1)});
    }
  }
  out.nodes += expanded;
  return false;
}

// The beam: positions go on layer by layer, a layer being one more step from the start, and only
// the `width` best of each layer by estimate and play tick are kept. It gives up the best-first
// order's fewest presses for depth: on stages whose walls must be broken one after another, the
// best-first order spends its bound on the many ways of the first steps.
bool Beam(const SoloState& start, const Strategy& how, int32_t floor, const Bounds& bounds, Solution& out) {
  std::vector<Node> nodes;
  Visited seen;
  const int32_t h0 = how.estimate(start);
  if (h0 < 0) return false;
  nodes.push_back({start, -1, {}, 0, kFar, false, h0});
  seen.Earlier(start);
  std::vector<int32_t> layer{0};
  int64_t expanded = 0;
  while (!layer.empty() && expanded < bounds.maxNodes) {
    std::vector<std::pair<int64_t, int32_t>> next;  // rank, node
    for (const int32_t index : layer) {
      if (expanded >= bounds.maxNodes) break;
      ++expanded;
      const Node node = nodes[index];
        const Reach reach = HoleReach(node.s);
      for (const Action& a : Actions(node.s, reach)) {
        Node child;
        bool matched = false;
        if (!Child(node, index, a, reach, floor, child, matched)) continue;
        if (child.s.gameState == 5) {
          nodes.push_back(child);
          out.nodes += expanded;
          return Replay(start, nodes, static_cast<int32_t>(nodes.size() - 1), out);
        }
        if (ShutIn(child.s) || !seen.Earlier(child.s)) continue;
        child.estimate = how.estimate(child.s);
        if (child.estimate < 0) continue;
        nodes.push_back(child);
        // An estimated unit is worth `weight` presses of five ticks each; the play tick breaks ties
        // towards the ways that leave the hole more time.
        next.push_back({int64_t{5} * how.weight * child.estimate + child.s.tick, static_cast<int32_t>(nodes.size() - 1)});
      }
    }
    const size_t keep = std::min(next.size(), static_cast<size_t>(bounds.beamWidth));
    std::partial_sort(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(keep), next.end());
    layer.clear();
    for (size_t i = 0; i < keep; ++i) layer.push_back(next[i].second);
  }
  out.nodes += expanded;
  return false;
}

// The plan's bounds follow the positions one search may expand: each aim gets a fiftieth of them
// and the whole chain forty times as many, as an aim is short and the chain tries many.
PlanBounds PlanBoundsOf(const Bounds& bounds, int32_t floor) {
  PlanBounds plan;
  plan.maxNodes = 40 * bounds.maxNodes;
  plan.width = static_cast<size_t>(bounds.planWidth);
  plan.aim.maxNodes = std::max<int64_t>(bounds.maxNodes / 50, 100);
  plan.aim.floor = floor;
  return plan;
}

// A few aims a position first, as the chain is deep; then more, for stages whose way needs an aim
// the estimate does not rank near the top.
constexpr size_t kAimsEach[] = {8, 20};

}  // namespace

Solution SolveStage(const std::string& map, const Bounds& bounds) {
  const double began = CpuSeconds();
  Solution out;
  const SoloState start = LoadSoloStage(map);
  std::ostringstream tried;
  bool found = false;
  // A short look in the best-first order first, for the fewest presses where a way is near; then
  // the beam, quick where it finds a way at all; then the plan, for stages whose walls must be
  // broken one after another with pairs chosen for each; last the best-first orders in full, the
  // dearest per position and the first to run out of bounds on the stages the others miss.
  Bounds glance = bounds;
  glance.maxNodes = std::max<int64_t>(bounds.maxNodes / 4, 1);
  // Runs one search unless a way is found already; with a trace, says how it ended.
  const auto run = [&](int32_t floor, const char* name, auto&& search) {
    if (found) return;
    const double t0 = CpuSeconds();
    const int64_t before = out.nodes;
    found = search();
    if (bounds.trace)
      *bounds.trace << "  margin >= " << floor << ", " << name << ": " << (found ? "found" : "no way") << ", "
                    << out.nodes - before << " positions, "
                    << CpuSeconds() - t0 << " s\n";
  };
  for (const MarginFloor& pass : bounds.marginFloors) {
    const int32_t floor = pass.least;
    run(floor, "first look", [&] { return Search(start, kStrategies[0], floor, glance, out); });
    if (bounds.beamWidth > 0) run(floor, "beam", [&] { return Beam(start, kBeamStrategy, floor, bounds, out); });
    const PlanBounds plan = PlanBoundsOf(bounds, floor);
    if (!pass.quick) {
      for (const size_t aimsEach : kAimsEach)
        if (bounds.planWidth > 0)
          run(floor, aimsEach == kAimsEach[0] ? "chain of aims, few a position" : "chain of aims, more a position", [&] {
            PlanBounds wider = plan;
            wider.aimsEach = aimsEach;
            return PlanBeam(start, wider, out);
          });
      run(floor, "best-first by walls to break", [&] { return Search(start, kStrategies[0], floor, bounds, out); });
      run(floor, "best-first by walls and pairs", [&] { return Search(start, kStrategies[1], floor, bounds, out); });
    }
    if (found) break;
    tried << (tried.tellp() > 0 ? "; " : "") << "margin >= " << floor << ": " << glance.maxNodes << " positions";
    if (bounds.beamWidth > 0) tried << ", a beam of " << bounds.beamWidth << " over " << bounds.maxNodes;
    if (!pass.quick) {
      if (bounds.planWidth > 0)
        tried << ", a chain of aims " << plan.width << " wide with " << kAimsEach[0] << " and then " << kAimsEach[1]
              << " aims a position, " << plan.aim.maxNodes << " positions an aim and " << plan.maxNodes << " in all";
      tried << ", " << std::size(kStrategies) << " x " << bounds.maxNodes << " positions";
    }
  }
  out.bounds = tried.str();
  out.seconds = CpuSeconds() - began;
  return out;
}

SoloState PlayPresses(const std::string& map, const std::vector<Press>& presses, int32_t* margin) {
  SoloState s = LoadSoloStage(map);
  int32_t least = 1 << 30;
  for (const Press& p : presses) {
    while (s.tick + 1 < p.tick && s.gameState == 0) SoloTick(s, 0);
    if (s.gameState != 0) break;
    if (s.phase == 0) least = std::min(least, Margin(s));
    SoloTick(s, kBits[p.key]);
    while (s.phase != 0 && s.gameState == 0) SoloTick(s, 0);
  }
  if (margin) *margin = least;
  return s;
}

}  // namespace vorlix::solver

