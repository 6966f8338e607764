// Estimates of the work left in a position, in block steps, by which the searches order what they
// try: walls between the hole and a goal, and the pairs of equal blocks that breaking them takes.
#include "estimates.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <utility>

#include "cell_codes.h"

namespace vorlix::solver {
namespace {

// Walls to break on the cheapest ways from the given cells, through the rows that are or will
// come into the window.
CostMap WallCosts(const SoloState& s, const std::vector<Cell2>& from) {
  CostMap cost;
  for (auto& row : cost) row.fill(kFar);
  std::deque<Cell2> queue;
  for (const Cell2 c : from) {
    cost[c.row][c.col] = s.board[c.row][c.col] == kWall ? 1 : 0;
    queue.push_back(c);
  }
  while (!queue.empty()) {
    const Cell2 at = queue.front();
    queue.pop_front();
    const int32_t here = cost[at.row][at.col];
    for (int k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c < 0 || c > 4 || Cut(s, at.row, R)) continue;
      const int32_t step = s.board[R][c] == kWall ? 1 : 0;
      if (here + step >= cost[R][c]) continue;
      cost[R][c] = here + step;
      if (step == 0) queue.push_front({static_cast<int8_t>(R), static_cast<int8_t>(c)});
      else queue.push_back({static_cast<int8_t>(R), static_cast<int8_t>(c)});
    }
  }
  return cost;
}

int RingDistance(int a, int b) {
  const int d = std::abs(a - b);
  return std::min(d, 16 - d);
}

// Cells that two blocks of colour v must still travel to rest side by side next to wall w, or -1.
int32_t GapBeside(const SoloState& s, int v, Cell2 w) {
  if (s.board[w.row][w.col] != kWall) return 0;
  const std::vector<Cell2> same = CellsWhere(s, [v](int value) { return value == v; });
  if (same.size() < 2) return -1;
  int32_t best = -1;
  for (int k = 0; k < 4; ++k) {
    const int c = w.col + kTargetDx[k], R = Wrap(w.row + kTargetDy[k]);
    if (c < 0 || c > 4 || s.board[R][c] == kWall || s.board[R][c] == kGoal) continue;
    // One block to this cell, another to a cell beside it.
    int32_t first = kFar, second = kFar;
    for (const Cell2 b : same) {
      const int32_t d = std::abs(b.col - c) + RingDistance(b.row, R);
      if (d < first) {
        second = first;
        first = d;
      } else if (d < second) {
        second = d;
      }
    }
    const int32_t gap = first + std::max(second - 1, 0);
    if (best < 0 || gap < best) best = gap;
  }
  return best;
}

// Dijkstra's queue over the 80 cells: a cell goes in each time its cost is lowered, and comes out
// cheapest first, once; stale entries are passed over.
using Done = std::array<std::array<bool, 5>, 17>;

class CellQueue {
 public:
  CellQueue() { heap_.reserve(128); }
  void Push(int32_t cost, Cell2 at) {
    heap_.push_back({cost, at});
    std::push_heap(heap_.begin(), heap_.end(), Later);
  }
  // The cheapest cell not yet done, marked done; kFar when none is left.
  int32_t Nearest(const CostMap& dist, Done& done, Cell2& at) {
    while (!heap_.empty()) {
      std::pop_heap(heap_.begin(), heap_.end(), Later);
      const auto [cost, cell] = heap_.back();
      heap_.pop_back();
      if (done[cell.row][cell.col] || cost != dist[cell.row][cell.col]) continue;
      done[cell.row][cell.col] = true;
      at = cell;
      return cost;
    }
    return kFar;
  }

 private:
  static bool Later(const std::pair<int32_t, Cell2>& a, const std::pair<int32_t, Cell2>& b) { return a.first > b.first; }
  std::vector<std::pair<int32_t, Cell2>> heap_;
};

// Distances over the cells of the rows that are or will come into the window: stepping onto a
// cell costs 1, onto a wall 1 + what breaking it costs (never, while that is unknown); goals are
// never entered. Dijkstra on 80 cells.
CostMap Distances(const SoloState& s, Cell2 from, const CostMap& wallCost) {
  CostMap dist;
  for (auto& row : dist) row.fill(kFar);
  Done done{};
  CellQueue queue;
  dist[from.row][from.col] = 0;
  queue.Push(0, from);
  for (;;) {
    Cell2 at{};
    int32_t best = queue.Nearest(dist, done, at);
    if (best >= kFar) return dist;
    // A block leaves a dead end only into the cell the hole came from, and the hole is then shut
    // in behind it: one more of the walls around must be broken first.
    int open = 0;
    int32_t wayOut = kFar;
    for (int k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c < 0 || c > 4 || Cut(s, at.row, R) || s.board[R][c] == kGoal) continue;
      if (s.board[R][c] == kWall) wayOut = std::min(wayOut, wallCost[R][c]);
      else ++open;
    }
    if (open <= 1 && wayOut >= kFar) continue;
    if (open <= 1) best += wayOut;
    for (int k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c < 0 || c > 4 || Cut(s, at.row, R) || s.board[R][c] == kGoal) continue;
      const int32_t step = s.board[R][c] == kWall ? (wallCost[R][c] >= kFar ? -1 : 1 + wallCost[R][c]) : 1;
      if (step < 0 || best + step >= dist[R][c]) continue;
      dist[R][c] = best + step;
      queue.Push(dist[R][c], {static_cast<int8_t>(R), static_cast<int8_t>(c)});
    }
  }
}

struct Pair {
  int32_t cost = kFar;  // block steps
  size_t a = 0, b = 0;  // indices into the blocks
  Cell2 at, beside;     // where they match
  int walls = 0;        // walls around the two cells, all broken by the match
};

int ClosedWallsAround(const SoloState& s, Cell2 at, const Opened& open) {
  int walls = 0;
  for (int k = 0; k < 4; ++k) {
    const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
    if (c >= 0 && c <= 4 && !Cut(s, at.row, R)) walls += s.board[R][c] == kWall && !open[R][c];
  }
  return walls;
}

// A match on these cells breaks every wall around them.
void BreakAround(const SoloState& s, const Pair& p, Opened& open) {
  for (const Cell2 at : {p.at, p.beside})
    for (int k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c >= 0 && c <= 4 && !Cut(s, at.row, R) && s.board[R][c] == kWall) open[R][c] = true;
    }
}

// A block above the window (or gone out below, which is the same place on the ring) is out of the
// hole's reach until the turns bring it in: five block steps for each turn, as a turn gives the
// hole time for about that many.
int32_t Waiting(const SoloState& s, Cell2 block) {
  const int w = WindowRow(s, block.row);
  if (w >= 1 && w <= 7) return 0;
  return 5 * (1 - (w == 8 ? -8 : w));
}

// The cheapest pair of equal blocks not yet spent: one brought to `at`, the other beside it; of
// equal ones, the pair whose match breaks the most walls.
Pair PairAt(const SoloState& s, Cell2 at, const Opened& open, const std::vector<Cell2>& blocks, const std::vector<bool>& spent) {
  Pair best;
  const CostMap toAt = BlockSteps(s, at, open);
  for (int k = 0; k < 4; ++k) {
    const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
    if (c < 0 || c > 4 || Cut(s, at.row, R)) continue;
    const int v = s.board[R][c];
    if (v == kGoal || (v == kWall && !open[R][c])) continue;
    const Cell2 beside{static_cast<int8_t>(R), static_cast<int8_t>(c)};
    const CostMap toBeside = BlockSteps(s, beside, open);
    const int walls = ClosedWallsAround(s, at, open) + ClosedWallsAround(s, beside, open);
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (spent[i] || toAt[blocks[i].row][blocks[i].col] > best.cost) continue;
      for (size_t j = 0; j < blocks.size(); ++j) {
        if (j == i || spent[j] || s.board[blocks[i].row][blocks[i].col] != s.board[blocks[j].row][blocks[j].col]) continue;
        const int32_t d = std::max(toAt[blocks[i].row][blocks[i].col] + toBeside[blocks[j].row][blocks[j].col], 1) +
                          Waiting(s, blocks[i]) + Waiting(s, blocks[j]);
        if (d < best.cost || (d == best.cost && walls > best.walls)) best = {d, i, j, at, beside, walls};
      }
    }
  }
  return best;
}

// The pairs of equal blocks the walls of one way need, in turn: for each wall, a pair not spent on
// an earlier one, matched on a cell beside the wall; the match breaks every wall around its two
// cells, so a later wall may be broken already. A cell beside it that is a dead end takes no
// block until one more wall around it is broken, by a pair of its own. A wall no pair is left for
// costs as much as a far pair.
int32_t PairsFor(const SoloState& s, const std::vector<Cell2>& walls, const std::vector<Cell2>& blocks) {
  constexpr int32_t kNoPair = 40;
  Opened open{};
  std::vector<bool> spent(blocks.size(), false);
  int32_t total = 0;
  for (const Cell2 wall : walls) {
    if (open[wall.row][wall.col]) continue;  // broken by the match of an earlier wall
    ++total;
    Pair best;
    for (const Cell2 m : OpenSides(s, wall, open))
      if (IsBlock(s.board[m.row][m.col]) || TakesBlock(s, m.row, m.col, open)) {
        const Pair p = PairAt(s, m, open, blocks, spent);
        if (p.cost < best.cost) best = p;
      }
    Pair first;  // the pair for the extra wall, when the way needs one
    Cell2 extra{-1, -1};
    for (const Cell2 m : best.cost < kFar ? std::vector<Cell2>{} : OpenSides(s, wall, open))
      for (int k = 0; k < 4; ++k) {
        const int xc = m.col + kTargetDx[k], xr = Wrap(m.row + kTargetDy[k]);
        if (xc < 0 || xc > 4 || Cut(s, m.row, xr) || s.board[xr][xc] != kWall || open[xr][xc] || (xr == wall.row && xc == wall.col))
          continue;
        const Cell2 x{static_cast<int8_t>(xr), static_cast<int8_t>(xc)};
        Opened after = open;
        after[xr][xc] = true;
        if (!TakesBlock(s, m.row, m.col, after)) continue;
        for (const Cell2 m2 : OpenSides(s, x, open)) {
          if (!TakesBlock(s, m2.row, m2.col, open)) continue;
          const Pair p1 = PairAt(s, m2, open, blocks, spent);
          if (p1.cost >= kFar) continue;
          std::vector<bool> left = spent;
          left[p1.a] = left[p1.b] = true;
          const Pair p2 = PairAt(s, m, after, blocks, left);
          if (p2.cost >= kFar || p1.cost + p2.cost + 1 >= best.cost) continue;
          best = p2;
          best.cost += p1.cost + 1;
          first = p1;
          extra = x;
        }
      }
    if (best.cost >= kFar) {
      total += kNoPair;
    } else {
      total += best.cost;
      spent[best.a] = spent[best.b] = true;
      if (extra.row >= 0) {
        spent[first.a] = spent[first.b] = true;
        BreakAround(s, first, open);
      }
      BreakAround(s, best, open);
    }
    open[wall.row][wall.col] = true;
  }
  return total;
}

}  // namespace

// The estimate of the search over whole stages: block steps to break, one after another, the walls
// on the cheapest way from the hole to a goal. Breaking a wall costs the steps that bring two
// equal blocks beside it; a block walled in pays for breaking its way out first.
int32_t StageEstimate(const SoloState& s) {
  const std::vector<Cell2> blocks = CellsWhere(s, IsBlock);
  CostMap wallCost;
  for (auto& row : wallCost) row.fill(kFar);
  // Each round lets the costs reach one wall further along a chain of walls broken in turn.
  for (int round = 0; round < 6; ++round) {
    std::vector<CostMap> dist;
    for (const Cell2 b : blocks) dist.push_back(Distances(s, b, wallCost));
    CostMap next;
    for (auto& row : next) row.fill(kFar);
    for (int R = 1; R <= 16; ++R)
      for (int c = 0; c <= 4; ++c) {
        if (s.board[R][c] != kWall) continue;
        for (int k = 0; k < 4; ++k) {
          const int xc = c + kTargetDx[k], xr = Wrap(R + kTargetDy[k]);
          if (xc < 0 || xc > 4 || s.board[xr][xc] == kGoal) continue;
          // Two blocks of one colour: one to the cell beside the wall, the other next to it.
          for (size_t i = 0; i < blocks.size(); ++i)
            for (size_t j = 0; j < blocks.size(); ++j) {
              if (i == j || s.board[blocks[i].row][blocks[i].col] != s.board[blocks[j].row][blocks[j].col]) continue;
              const int32_t a = dist[i][xr][xc], b = dist[j][xr][xc];
              if (a >= (kFar) || b >= (kFar) || a > b) continue;
              next[R][c] = std::min(next[R][c], a + std::max(b - 1, 0));
            }
        }
      }
    if (next == wallCost) break;
    wallCost = next;
  }
  // The hole's way: free through everything but walls, which cost their breaking.
  CostMap way;
  for (auto& row : way) row.fill(kFar);
  Done done{};
  CellQueue queue;
  const Cell2 hole = HoleCell(s);
  way[hole.row][hole.col] = 0;
  queue.Push(0, hole);
  for (;;) {
    Cell2 at{};
    const int32_t best = queue.Nearest(way, done, at);
    if (best >= kFar) return -1;
    if (s.board[at.row][at.col] == kGoal) return best;
    for (int k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c < 0 || c > 4 || Cut(s, at.row, R)) continue;
      const int32_t step = s.board[R][c] == kWall ? (wallCost[R][c] >= (kFar) ? -1 : 2 + wallCost[R][c]) : 0;
      if (step < 0 || best + step >= way[R][c]) continue;
      way[R][c] = best + step;
      queue.Push(way[R][c], {static_cast<int8_t>(R), static_cast<int8_t>(c)});
    }
  }
}

// The second estimate: walls between the hole and a goal, and how far the nearest pair of equal
// blocks is from the first of them on such a way.
int32_t WallEstimate(const SoloState& s) {
  const Cell2 hole = HoleCell(s);
  const std::vector<Cell2> goals = CellsWhere(s, [](int v) { return v == kGoal; });
  const CostMap fromHole = WallCosts(s, {hole});
  int32_t walls = kFar;
  for (const Cell2 g : goals) walls = std::min(walls, fromHole[g.row][g.col]);
  if (walls == 0 || walls >= kFar) return walls >= kFar ? -1 : 0;
  const CostMap fromGoals = WallCosts(s, goals);
  int32_t gap = kFar;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c)
      if (s.board[R][c] == kWall && fromHole[R][c] == 1 && fromGoals[R][c] == walls)
        for (int v = 21; v <= 27; ++v) {
          const int32_t g = GapBeside(s, v, {static_cast<int8_t>(R), static_cast<int8_t>(c)});
          if (g >= 0) gap = std::min(gap, g);
        }
  return 20 * walls + (gap >= kFar ? 200 : 3 * gap);
}

// Whether a block can ever be slid into this cell: the hole must stand in it with the block on one
// side and have come in from another, so a dead end (one way in) never takes a block.
// Walls marked open count as broken.
bool TakesBlock(const SoloState& s, int R, int c, const Opened& open) {
  int ways = 0;
  for (int k = 0; k < 4; ++k) {
    const int xc = c + kTargetDx[k], xr = Wrap(R + kTargetDy[k]);
    if (xc < 0 || xc > 4 || Cut(s, R, xr)) continue;
    const int v = s.board[xr][xc];
    ways += v == kWall ? open[xr][xc] : v != kGoal;
  }
  return ways >= 2;
}

// Block steps on the shortest way from cell `from` to every cell, through cells a block may take:
// no goal, and no wall but those marked open (walls to be broken before the block gets there).
CostMap BlockSteps(const SoloState& s, Cell2 from, const Opened& open) {
  CostMap dist;
  for (auto& row : dist) row.fill(kFar);
  std::array<Cell2, 80> queue;
  size_t head = 0, tail = 0;
  dist[from.row][from.col] = 0;
  queue[tail++] = from;
  while (head < tail) {
    const Cell2 at = queue[head++];
    for (int k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c < 0 || c > 4 || dist[R][c] < kFar || Cut(s, at.row, R)) continue;
      const int v = s.board[R][c];
      if (v == kGoal || (v == kWall && !open[R][c]) || !TakesBlock(s, R, c, open)) continue;
      dist[R][c] = dist[at.row][at.col] + 1;
      queue[tail++] = {static_cast<int8_t>(R), static_cast<int8_t>(c)};
    }
  }
  return dist;
}

TowardGoal WaysToGoals(const SoloState& s) {
  TowardGoal t;
  for (auto& row : t.walls) row.fill(kFar);
  std::deque<Cell2> queue;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c)
      if (s.board[R][c] == kGoal) {
        t.walls[R][c] = 0;
        t.next[R][c] = {static_cast<int8_t>(R), static_cast<int8_t>(c)};
        queue.push_back(t.next[R][c]);
      }
  while (!queue.empty()) {
    const Cell2 at = queue.front();
    queue.pop_front();
    // Stepping from `to` onto `at` crosses `to` itself when it is a wall.
    for (int k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c < 0 || c > 4 || Cut(s, at.row, R) || s.board[R][c] == kGoal) continue;
      const int32_t step = s.board[R][c] == kWall ? 1 : 0;
      if (t.walls[at.row][at.col] + step >= t.walls[R][c]) continue;
      t.walls[R][c] = t.walls[at.row][at.col] + step;
      t.next[R][c] = at;
      const Cell2 n{static_cast<int8_t>(R), static_cast<int8_t>(c)};
      if (step == 0) queue.push_front(n);
      else queue.push_back(n);
    }
  }
  return t;
}

// The cells beside `at` that the hole or a block may stand on: no goal, no wall not yet opened.
std::vector<Cell2> OpenSides(const SoloState& s, Cell2 at, const Opened& open) {
  std::vector<Cell2> sides;
  for (int k = 0; k < 4; ++k) {
    const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
    if (c < 0 || c > 4 || Cut(s, at.row, R)) continue;
    const int v = s.board[R][c];
    if (v != kGoal && (v != kWall || open[R][c])) sides.push_back({static_cast<int8_t>(R), static_cast<int8_t>(c)});
  }
  return sides;
}

// The estimate that plans: over the ways to a goal through the fewest walls, one for each wall the
// hole can stand beside, the cheapest in the pairs its walls need (PairsFor). Trying every first
// wall keeps the estimate from jumping as the hole walks from one to another.
int32_t ChainEstimate(const SoloState& s) {
  const Cell2 hole = HoleCell(s);
  const CostMap fromHole = WallCosts(s, {hole});
  const TowardGoal toGoal = WaysToGoals(s);
  int32_t fewest = kFar;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c)
      if (s.board[R][c] == kGoal) fewest = std::min(fewest, fromHole[R][c]);
  if (fewest >= kFar) return -1;
  if (fewest == 0) return 0;
  const std::vector<Cell2> blocks = CellsWhere(s, IsBlock);
  int32_t best = kFar;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c) {
      if (s.board[R][c] != kWall || fromHole[R][c] != 1 || toGoal.walls[R][c] != fewest) continue;
      // A wall one step from where the hole walks: the way from it to the goal.
      std::vector<Cell2> walls;
      for (Cell2 at{static_cast<int8_t>(R), static_cast<int8_t>(c)}; s.board[at.row][at.col] != kGoal; at = toGoal.next[at.row][at.col])
        if (s.board[at.row][at.col] == kWall) walls.push_back(at);
      best = std::min(best, PairsFor(s, walls, blocks));
    }
  return best >= kFar ? -1 : best;
}

}  // namespace vorlix::solver
