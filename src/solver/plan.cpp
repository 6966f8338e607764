// The plan: a stage whose walls must be broken one after another is searched as a chain of aims,
// "break this wall with a match of that colour", then the next, and at last "slide a goal". Each
// aim is a short best-first search of its own, ordered by how far the aim's own blocks are from
// it, in which a match that does not meet the aim is not taken; the chain is a beam over the aims
// met so far, so it can give up a way whose pairs ran out for another.
#include "plan.h"

#include <algorithm>
#include <queue>

#include "cell_codes.h"
#include "estimates.h"

namespace vorlix::solver {
namespace {

// Ticks until ring row R stands inside the window (0 when it does); kFar when it has just left.
int32_t TicksUntilShown(const SoloState& s, int R) {
  const int w = WindowRow(s, R);
  if (w >= 1 && w <= 7) return 0;
  const int turns = w == 8 ? 9 : 1 - w;
  return TurnTick(TurnsBy(s.tick) + turns) - s.tick;
}

// The hole's steps to every cell, through anything but walls and goals (it slides blocks aside),
// through the rows that are or will come into the window.
CostMap HoleSteps(const SoloState& s, Cell2 from) {
  CostMap dist;
  for (auto& row : dist) row.fill(kFar);
  std::vector<Cell2> queue{from};
  dist[from.row][from.col] = 0;
  for (size_t i = 0; i < queue.size(); ++i) {
    const Cell2 at = queue[i];
    for (int k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c < 0 || c > 4 || dist[R][c] < kFar || Cut(s, at.row, R)) continue;
      if (s.board[R][c] == kWall || s.board[R][c] == kGoal) continue;
      dist[R][c] = dist[at.row][at.col] + 1;
      queue.push_back({static_cast<int8_t>(R), static_cast<int8_t>(c)});
    }
  }
  return dist;
}

struct Aim {
  bool goal = false;  // slide a goal; else break `wall` with a match of `colour`
  Cell2 wall;
  int8_t colour = 0;
};

// Ticks the aim needs at least, roughly: a block step takes about five presses of five ticks, and
// nothing is met before the cells it needs come into the window. -1: the aim cannot be met.
// `fromHole`: the hole's steps (HoleSteps) from where it stands.
int32_t AimEstimate(const SoloState& s, const Aim& aim, const CostMap& fromHole) {
  const Opened none{};
  if (aim.goal) {
    int32_t best = kFar;
    for (int R = 1; R <= 16; ++R)
      for (int c = 0; c <= 4; ++c)
        if (s.board[R][c] == kGoal)
          for (int k = 0; k < 4; ++k) {
            const int xc = c + kTargetDx[k], xr = Wrap(R + kTargetDy[k]);
            if (xc < 0 || xc > 4 || Cut(s, R, xr) || fromHole[xr][xc] >= kFar) continue;
            best = std::min(best, std::max(5 * fromHole[xr][xc] + 5, TicksUntilShown(s, R)));
          }
    return best >= kFar ? -1 : best;
  }
  if (s.board[aim.wall.row][aim.wall.col] != kWall) return 0;
  const std::vector<Cell2> same = CellsWhere(s, [&](int v) { return v == aim.colour; });
  if (same.size() < 2) return -1;
  int32_t best = kFar;
  for (const Cell2 p : OpenSides(s, aim.wall, none)) {
    const CostMap toP = BlockSteps(s, p, none);
    for (const Cell2 q : OpenSides(s, p, none)) {
      const CostMap toQ = BlockSteps(s, q, none);
      for (size_t i = 0; i < same.size(); ++i)
        for (size_t j = 0; j < same.size(); ++j) {
          if (i == j) continue;
          const Cell2 a = same[i], b = same[j];
          const int32_t da = toP[a.row][a.col], db = toQ[b.row][b.col];
          if (da >= kFar || db >= kFar) continue;
          const int32_t near = std::min(fromHole[a.row][a.col], fromHole[b.row][b.col]);
          if (near >= kFar) continue;
          const int32_t steps = std::max(da + db, 1);
          const int32_t wait = std::max({TicksUntilShown(s, a.row), TicksUntilShown(s, b.row), TicksUntilShown(s, aim.wall.row)});
          best = std::min(best, std::max(25 * steps + 5 * std::max(near - 1, 0), wait));
        }
    }
  }
  return best >= kFar ? -1 : best;
}

int32_t AimEstimate(const SoloState& s, const Aim& aim) { return AimEstimate(s, aim, HoleSteps(s, HoleCell(s))); }

bool AimMet(const SoloState& s, const Aim& aim) {
  return aim.goal ? s.gameState == 5 : s.board[aim.wall.row][aim.wall.col] != kWall;
}

struct AimResult {
  std::vector<Action> steps;
  SoloState end;
};

// One aim's best-first search, by play tick plus the weighted estimate; up to `most` ways that meet
// it, each ending in a different position. A match that does not meet the aim spends a pair the
// chain did not choose, so such a step is not taken.
std::vector<AimResult> SearchAim(const SoloState& start, const Aim& aim, const AimBounds& b, int64_t& spent) {
  std::vector<AimResult> found;
  std::vector<Node> nodes;
  std::priority_queue<Entry> open;
  Visited seen;
  const int32_t h0 = AimEstimate(start, aim);
  if (h0 < 0) return found;
  nodes.push_back({start, -1, {}, 0, kFar, false, h0});
  seen.Earlier(start);
  open.push({start.tick + 2 * h0, kFar, 0});
  int64_t expanded = 0;
  while (!open.empty() && expanded < b.maxNodes && found.size() < b.most) {
    const Entry e = open.top();
    open.pop();
    const Node node = nodes[e.index];
    if (node.done) {
      found.push_back({StepsTo(nodes, e.index), node.s});
      continue;
    }
    ++expanded;
    const Reach reach = HoleReach(node.s);
    for (const Action& a : Actions(node.s, reach)) {
      Node child;
      bool matched = false;
      if (!Child(node, e.index, a, reach, b.floor, child, matched)) continue;
      const bool met = AimMet(child.s, aim);
      if ((matched && !met) || (!met && ShutIn(child.s)) || !seen.Earlier(child.s)) continue;
      int32_t h = 0;
      if (met) {
        child.done = true;
      } else {
        h = AimEstimate(child.s, aim);
        if (h < 0) continue;
      }
      nodes.push_back(child);
      open.push({child.s.tick + 2 * h, 0, static_cast<int32_t>(nodes.size() - 1)});
    }
  }
  spent += expanded;
  return found;
}

// The aims worth trying from a position: the goal when the hole's region touches one, and every
// wall beside the region with every colour that has two blocks in it; walls on the ways to a goal
// through the fewest walls first, and of those the nearest aim.
std::vector<Aim> AimsFrom(const SoloState& s) {
  const CostMap fromHole = HoleSteps(s, HoleCell(s));
  const TowardGoal toGoal = WaysToGoals(s);
  std::array<int, 8> pairs{};
  bool touchesGoal = false;
  std::vector<Cell2> walls;
  Opened listed{};
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c) {
      if (fromHole[R][c] >= kFar) continue;
      if (IsBlock(s.board[R][c])) ++pairs[s.board[R][c] - 20];
      for (int k = 0; k < 4; ++k) {
        const int xc = c + kTargetDx[k], xr = Wrap(R + kTargetDy[k]);
        if (xc < 0 || xc > 4 || Cut(s, R, xr)) continue;
        touchesGoal = touchesGoal || s.board[xr][xc] == kGoal;
        if (s.board[xr][xc] == kWall && !listed[xr][xc]) {
          listed[xr][xc] = true;
          walls.push_back({static_cast<int8_t>(xr), static_cast<int8_t>(xc)});
        }
      }
    }
  std::vector<std::pair<int64_t, Aim>> ranked;
  for (const Cell2 w : walls)
    for (int v = 1; v <= 7; ++v) {
      if (pairs[v] < 2) continue;
      const Aim aim{false, w, static_cast<int8_t>(20 + v)};
      const int32_t h = AimEstimate(s, aim, fromHole);
      if (h >= 0) ranked.push_back({int64_t{toGoal.walls[w.row][w.col]} * kFar + h, aim});
    }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Aim> aims;
  if (touchesGoal) aims.push_back({true, {}, 0});
  for (const auto& r : ranked) aims.push_back(r.second);
  return aims;
}

struct PlanNode {
  SoloState s;
  int32_t parent = -1;
  std::vector<Action> steps;  // from the parent's position
};

std::vector<Action> PlanSteps(const std::vector<PlanNode>& nodes, int32_t last) {
  std::vector<Action> steps;
  for (int32_t i = last; i > 0; i = nodes[i].parent) steps.insert(steps.begin(), nodes[i].steps.begin(), nodes[i].steps.end());
  return steps;
}

}  // namespace

bool PlanBeam(const SoloState& start, const PlanBounds& bounds, Solution& out) {
  std::vector<PlanNode> nodes{{start, -1, {}}};
  std::vector<int32_t> layer{0};
  Visited seen;
  int64_t spent = 0;
  while (!layer.empty() && spent < bounds.maxNodes) {
    std::vector<std::pair<int64_t, int32_t>> next;  // rank, node
    for (const int32_t index : layer) {
      std::vector<Aim> aims = AimsFrom(nodes[index].s);
      if (aims.size() > bounds.aimsEach) aims.resize(bounds.aimsEach);
      for (const Aim& aim : aims) {
        if (spent >= bounds.maxNodes) break;
        AimBounds b = bounds.aim;
        if (aim.goal) b.most = 1;
        for (AimResult& r : SearchAim(nodes[index].s, aim, b, spent)) {
          nodes.push_back({r.end, index, std::move(r.steps)});
          const int32_t last = static_cast<int32_t>(nodes.size() - 1);
          if (r.end.gameState == 5) {
            out.nodes += spent;
            return ReplaySteps(start, PlanSteps(nodes, last), out);
          }
          if (!seen.Earlier(r.end)) continue;
          const int32_t left = ChainEstimate(r.end);
          // A block step of the estimate is worth about five presses of five ticks each.
          if (left >= 0) next.push_back({int64_t{125} * left + r.end.tick, last});
        }
      }
    }
    const size_t keep = std::min(next.size(), bounds.width);
    std::partial_sort(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(keep), next.end());
    layer.clear();
    for (size_t i = 0; i < keep; ++i) layer.push_back(next[i].second);
  }
  out.nodes += spent;
  return false;
}

}  // namespace vorlix::solver
