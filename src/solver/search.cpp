// The stage search over the positions in which the hole is idle. A step walks the hole through
// empty cells and then slides one block (or the goal) into it, or waits for the next ring turn;
// every step is played tick by tick on the model, so its timing is the game's. A beam ordered by
// an estimate that plans the walls to break goes first; two best-first orders by presses made and
// other estimates follow, since each finds ways that the others miss.
#include "search.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <queue>
#include <sstream>
#include <unordered_map>

#include "cell_codes.h"

namespace vorlix::solver {
namespace {

// Where each arrow finds the block it slides: the Left key slides the block right of the hole.
constexpr int kTargetDx[4] = {1, -1, 0, 0};
constexpr int kTargetDy[4] = {0, 0, 1, -1};
constexpr uint8_t kBits[4] = {kLeft, kRight, kUp, kDown};
constexpr int32_t kFar = 1 << 20;

int Wrap(int ringRow) { return ((ringRow - 1) % 16 + 16) % 16 + 1; }

// The ring seen from now on: rows leave the window at the bottom (below window row 7) and come
// back at the top, so no way leads down from window row 7 to the row below it.
bool Cut(const SoloState& s, int fromRow, int toRow) {
  const int a = WindowRow(s, fromRow), b = WindowRow(s, toRow);
  return (a == 7 && b == 8) || (a == 8 && b == 7);
}

bool IsBlock(int v) { return v >= 21 && v <= 27; }

int32_t Margin(const SoloState& s) {
  // The idle hole on window row y goes out with the (8 - y)th turn from now.
  return TurnTick(TurnsBy(s.tick) + 8 - s.posY) - (s.tick + 1);
}

// Holds one arrow over the next play tick of an idle player and runs until the move has ended.
// `matched` is set when the move made a match.
bool DoPress(SoloState& s, int key, std::vector<Press>* out, int32_t& margin, bool& matched) {
  margin = std::min(margin, Margin(s));
  if (out) out->push_back({s.tick + 1, static_cast<int8_t>(key)});
  SoloTick(s, kBits[key]);
  if (s.phase != 1 || s.gameState != 0) return false;
  while (s.phase != 0 && s.gameState == 0) {
    SoloTick(s, 0);
    matched = matched || s.phase == 3;
  }
  return s.gameState == 0 || s.gameState == 5;
}

struct Cell2 {
  int8_t row = 0, col = 0;  // ring row 1..16, column
};

// The cells the hole reaches through empty cells inside window rows 1..7, with the way back.
struct Reach {
  std::array<std::array<int8_t, 5>, 17> from{};  // -1 unreached; else the key that got here
  std::vector<Cell2> order;
};

Reach HoleReach(const SoloState& s) {
  Reach r;
  for (auto& row : r.from) row.fill(-1);
  const Cell2 start{static_cast<int8_t>(RingRow(s, s.posY)), static_cast<int8_t>(s.posX)};
  r.from[start.row][start.col] = 4;
  r.order.push_back(start);
  for (size_t i = 0; i < r.order.size(); ++i) {
    const Cell2 at = r.order[i];
    for (int k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c < 0 || c > 4 || r.from[R][c] != -1) continue;
      const int w = WindowRow(s, R);
      if (w < 1 || w > 7 || s.board[R][c] != kEmpty) continue;
      r.from[R][c] = static_cast<int8_t>(k);
      r.order.push_back({static_cast<int8_t>(R), static_cast<int8_t>(c)});
    }
  }
  return r;
}

std::vector<int> PathKeys(const Reach& r, Cell2 to) {
  std::vector<int> keys;
  for (Cell2 at = to; r.from[at.row][at.col] != 4;) {
    const int k = r.from[at.row][at.col];
    keys.push_back(k);
    at = {static_cast<int8_t>(Wrap(at.row - kTargetDy[k])), static_cast<int8_t>(at.col - kTargetDx[k])};
  }
  std::reverse(keys.begin(), keys.end());
  return keys;
}

// Walls to break on the cheapest ways from the given cells, through the rows that are or will
// come into the window.
using CostMap = std::array<std::array<int32_t, 5>, 17>;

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

// Whether the hole has pushed a block out of a dead end and stands shut in behind it: all it
// could do is push the block back.
bool ShutIn(const SoloState& s) {
  int open = 0;
  for (int k = 0; k < 4; ++k) {
    const int c = s.posX + kTargetDx[k], r = s.posY + kTargetDy[k];
    if (c < 0 || c > 4 || r < 1 || r > 7) continue;
    const int v = CellAt(const_cast<SoloState&>(s), c, r);
    if (v == kGoal) return false;
    open += v != kWall;
  }
  return open <= 1;
}

// A position for the duplicate test: the board in nibbles and the ring turns made.
using Key = std::array<uint8_t, 42>;
struct KeyHash {
  size_t operator()(const Key& k) const {
    uint64_t h = 1469598103934665603ull;
    for (const uint8_t b : k) h = (h ^ b) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

uint8_t Nibble(int v) {
  if (IsBlock(v)) return static_cast<uint8_t>(v - 20);
  switch (v) {
    case kEmpty: return 0;
    case kGoal: return 8;
    case kWall: return 9;
    default: return 10;  // the hole
  }
}

// The hole counts by the cells it can walk to, not by the one it stands on: positions that differ
// only in where the hole stands within the same empty cells are one position to the search.
Key KeyOf(const SoloState& s) {
  Key k{};
  for (int i = 0; i < 80; ++i) {
    uint8_t n = Nibble(s.board[1 + i / 5][i % 5]);
    if (n == 10) n = 0;
    k[i / 2] = static_cast<uint8_t>(k[i / 2] | (i % 2 ? n << 4 : n));
  }
  k[40] = static_cast<uint8_t>(TurnsBy(s.tick));
  int least = 255;
  for (const Cell2 c : HoleReach(s).order) least = std::min(least, 5 * (c.row - 1) + c.col);
  k[41] = static_cast<uint8_t>(least);
  return k;
}

enum Kind : int8_t { kPush, kWait };

struct Action {
  Kind kind = kPush;
  Cell2 dest;  // where the hole walks before the push
  int8_t key = 0;
};

// Plays one step on `s`; false when the game would be lost or a press refused.
bool Apply(SoloState& s, const Action& a, const Reach* reach, std::vector<Press>* out, int32_t& margin, bool& matched) {
  if (a.kind == kWait) {
    if (s.posY >= 7) return false;
    const int32_t turns = TurnsBy(s.tick) + 1;
    while (TurnsBy(s.tick) < turns) SoloTick(s, 0);
    return s.gameState == 0;
  }
  Reach fresh;
  if (!reach) {
    fresh = HoleReach(s);
    reach = &fresh;
  }
  for (const int k : PathKeys(*reach, a.dest))
    if (!DoPress(s, k, out, margin, matched) || s.gameState != 0) return false;
  return DoPress(s, a.key, out, margin, matched);
}

struct Node {
  SoloState s;
  int32_t parent = -1;
  Action action;
  int32_t moves = 0;
  int32_t margin = 1 << 30;
  bool done = false;  // the goal has been slid
  int32_t estimate = -1;  // -1 until worked out, when the node first comes up
};

// Every step from a position: each block or goal in the window that the hole can reach the side
// of and slide, and the wait for the next ring turn.
std::vector<Action> Actions(const SoloState& s, const Reach& reach) {
  std::vector<Action> actions;
  for (const Cell2 at : reach.order)
    for (int8_t k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c < 0 || c > 4) continue;
      const int w = WindowRow(s, R), v = s.board[R][c];
      if (w >= 1 && w <= 7 && (IsBlock(v) || v == kGoal)) actions.push_back({kPush, at, k});
    }
  actions.push_back({kWait, {}, 0});
  return actions;
}

// Plays the steps that led to node `last` again from the start, collecting the presses.
bool Replay(const SoloState& start, const std::vector<Node>& nodes, int32_t last, Solution& out) {
  std::vector<int32_t> chain;
  for (int32_t i = last; i > 0; i = nodes[i].parent) chain.push_back(i);
  SoloState s = start;
  int32_t margin = kFar;
  bool matched = false;
  out.presses.clear();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) Apply(s, nodes[*it].action, nullptr, &out.presses, margin, matched);
  out.found = s.gameState == 5;
  out.clearTick = s.tick;
  out.margin = margin;
  return out.found;
}

struct Entry {
  int32_t f, margin, index;
  bool operator<(const Entry& o) const {
    if (f != o.f) return f > o.f;
    if (margin != o.margin) return margin < o.margin;
    return index > o.index;
  }
};

// Cells that two blocks of colour v must still travel to rest side by side next to wall w, or -1.
int32_t GapBeside(const SoloState& s, int v, Cell2 w) {
  if (s.board[w.row][w.col] != kWall) return 0;
  std::vector<Cell2> same;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c)
      if (s.board[R][c] == v) same.push_back({static_cast<int8_t>(R), static_cast<int8_t>(c)});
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

// Dijkstra's next cell on the 80 cells: the nearest not yet done, marked done; kFar when none.
using Done = std::array<std::array<bool, 5>, 17>;
int32_t Nearest(const CostMap& dist, Done& done, Cell2& at) {
  int32_t best = kFar;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c)
      if (!done[R][c] && dist[R][c] < best) {
        best = dist[R][c];
        at = {static_cast<int8_t>(R), static_cast<int8_t>(c)};
      }
  if (best < kFar) done[at.row][at.col] = true;
  return best;
}

// Distances over the cells of the rows that are or will come into the window: stepping onto a
// cell costs 1, onto a wall 1 + what breaking it costs (never, while that is unknown); goals are
// never entered. Dijkstra on 80 cells.
CostMap Distances(const SoloState& s, Cell2 from, const CostMap& wallCost) {
  CostMap dist;
  for (auto& row : dist) row.fill(kFar);
  Done done{};
  dist[from.row][from.col] = 0;
  for (;;) {
    Cell2 at{};
    int32_t best = Nearest(dist, done, at);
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
    }
  }
}

// The estimate of the search over whole stages: block steps to break, one after another, the walls
// on the cheapest way from the hole to a goal. Breaking a wall costs the steps that bring two
// equal blocks beside it; a block walled in pays for breaking its way out first.
int32_t StageEstimate(const SoloState& s) {
  std::vector<Cell2> blocks;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c)
      if (IsBlock(s.board[R][c])) blocks.push_back({static_cast<int8_t>(R), static_cast<int8_t>(c)});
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
  way[RingRow(s, s.posY)][s.posX] = 0;
  for (;;) {
    Cell2 at{};
    const int32_t best = Nearest(way, done, at);
    if (best >= kFar) return -1;
    if (s.board[at.row][at.col] == kGoal) return best;
    for (int k = 0; k < 4; ++k) {
      const int c = at.col + kTargetDx[k], R = Wrap(at.row + kTargetDy[k]);
      if (c < 0 || c > 4 || Cut(s, at.row, R)) continue;
      const int32_t step = s.board[R][c] == kWall ? (wallCost[R][c] >= (kFar) ? -1 : 2 + wallCost[R][c]) : 0;
      if (step < 0 || best + step >= way[R][c]) continue;
      way[R][c] = best + step;
    }
  }
}

// The second estimate: walls between the hole and a goal, and how far the nearest pair of equal
// blocks is from the first of them on such a way.
int32_t WallEstimate(const SoloState& s) {
  const Cell2 hole{static_cast<int8_t>(RingRow(s, s.posY)), static_cast<int8_t>(s.posX)};
  std::vector<Cell2> goals;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c)
      if (s.board[R][c] == kGoal) goals.push_back({static_cast<int8_t>(R), static_cast<int8_t>(c)});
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
using Opened = std::array<std::array<bool, 5>, 17>;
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

// Walls crossed on the cheapest way to a goal from every cell, with the next cell of that way.
struct TowardGoal {
  CostMap walls;
  std::array<std::array<Cell2, 5>, 17> next{};
};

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

// The estimate that plans: over the ways to a goal through the fewest walls, one for each wall the
// hole can stand beside, the cheapest in the pairs its walls need (PairsFor). Trying every first
// wall keeps the estimate from jumping as the hole walks from one to another.
int32_t ChainEstimate(const SoloState& s) {
  const Cell2 hole{static_cast<int8_t>(RingRow(s, s.posY)), static_cast<int8_t>(s.posX)};
  const CostMap fromHole = WallCosts(s, {hole});
  const TowardGoal toGoal = WaysToGoals(s);
  int32_t fewest = kFar;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c)
      if (s.board[R][c] == kGoal) fewest = std::min(fewest, fromHole[R][c]);
  if (fewest >= kFar) return -1;
  if (fewest == 0) return 0;
  std::vector<Cell2> blocks;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c)
      if (IsBlock(s.board[R][c])) blocks.push_back({static_cast<int8_t>(R), static_cast<int8_t>(c)});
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
  std::unordered_map<Key, int32_t, KeyHash> seen;  // the earliest tick at which a position was reached
  const int32_t h0 = how.estimate(start);
  if (h0 < 0) return false;
  nodes.push_back({start, -1, {}, 0, kFar, false, h0});
  seen[KeyOf(start)] = start.tick;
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
    if (node.s.tick > bounds.maxTick) continue;
    const Reach reach = HoleReach(node.s);
    for (const Action& a : Actions(node.s, reach)) {
      Node child{node.s, e.index, a, node.moves, node.margin, false, -1};
      std::vector<Press> presses;
      bool matched = false;
      if (!Apply(child.s, a, &reach, &presses, child.margin, matched) || child.margin < floor) continue;
      if (child.s.gameState != 5 && ShutIn(child.s)) continue;
      child.moves += static_cast<int32_t>(presses.size());
      int32_t h = node.estimate;
      if (child.s.gameState == 5) {
        child.done = true;
        h = 0;
      } else {
        auto [it, fresh] = seen.try_emplace(KeyOf(child.s), child.s.tick);
        if (!fresh) {
          if (it->second <= child.s.tick) continue;
          it->second = child.s.tick;
        }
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
  std::unordered_map<Key, int32_t, KeyHash> seen;  // the earliest tick at which a position was reached
  const int32_t h0 = how.estimate(start);
  if (h0 < 0) return false;
  nodes.push_back({start, -1, {}, 0, kFar, false, h0});
  seen[KeyOf(start)] = start.tick;
  std::vector<int32_t> layer{0};
  int64_t expanded = 0;
  while (!layer.empty() && expanded < bounds.maxNodes) {
    std::vector<std::pair<int64_t, int32_t>> next;  // rank, node
    for (const int32_t index : layer) {
      if (expanded >= bounds.maxNodes) break;
      ++expanded;
      const Node node = nodes[index];
      if (node.s.tick > bounds.maxTick) continue;
      const Reach reach = HoleReach(node.s);
      for (const Action& a : Actions(node.s, reach)) {
        Node child{node.s, index, a, node.moves, node.margin, false, -1};
        std::vector<Press> presses;
        bool matched = false;
        if (!Apply(child.s, a, &reach, &presses, child.margin, matched) || child.margin < floor) continue;
        child.moves += static_cast<int32_t>(presses.size());
        if (child.s.gameState == 5) {
          nodes.push_back(child);
          out.nodes += expanded;
          return Replay(start, nodes, static_cast<int32_t>(nodes.size() - 1), out);
        }
        if (ShutIn(child.s)) continue;
        auto [it, fresh] = seen.try_emplace(KeyOf(child.s), child.s.tick);
        if (!fresh) {
          if (it->second <= child.s.tick) continue;
          it->second = child.s.tick;
        }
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

}  // namespace

Solution SolveStage(const std::string& map, const Bounds& bounds) {
  const auto began = std::chrono::steady_clock::now();
  Solution out;
  const SoloState start = LoadSoloStage(map);
  std::ostringstream tried;
  bool found = false;
  // A short look in the best-first order first, for the fewest presses where a way is near; then
  // the beam, quick where it finds a way at all; then the best-first orders in full.
  Bounds glance = bounds;
  glance.maxNodes = std::max<int64_t>(bounds.maxNodes / 4, 1);
  for (const int32_t floor : bounds.marginFloors) {
    found = Search(start, kStrategies[0], floor, glance, out);
    if (!found && bounds.beamWidth > 0) found = Beam(start, kBeamStrategy, floor, bounds, out);
    for (const Strategy& how : kStrategies)
      if (!found) found = Search(start, how, floor, bounds, out);
    if (found) break;
    tried << (tried.tellp() > 0 ? "; " : "") << "margin >= " << floor << ": " << glance.maxNodes << " positions, ";
    if (bounds.beamWidth > 0) tried << "a beam of " << bounds.beamWidth << " over " << bounds.maxNodes << ", ";
    tried << std::size(kStrategies) << " x " << bounds.maxNodes << " positions, play ticks up to " << bounds.maxTick;
  }
  out.bounds = tried.str();
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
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
