// The steps of the stage searches: the hole's walk, one slide or wait played on the model, and
// the key of a position for the duplicate test.
#include "steps.h"

#include <algorithm>

#include "cell_codes.h"

namespace vorlix::solver {
namespace {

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

uint8_t Nibble(int v) {
  if (IsBlock(v)) return static_cast<uint8_t>(v - 20);
  switch (v) {
    case kEmpty: return 0;
    case kGoal: return 8;
    case kWall: return 9;
    default: return 10;  // the hole
  }
}

}  // namespace

bool Cut(const SoloState& s, int fromRow, int toRow) {
  const int a = WindowRow(s, fromRow), b = WindowRow(s, toRow);
  return (a == 7 && b == 8) || (a == 8 && b == 7);
}

int32_t Margin(const SoloState& s) {
  // The idle hole on window row y goes out with the (8 - y)th turn from now.
  return TurnTick(TurnsBy(s.tick) + 8 - s.posY) - (s.tick + 1);
}

Reach HoleReach(const SoloState& s) {
  Reach r;
  for (auto& row : r.from) row.fill(-1);
  const Cell2 start = HoleCell(s);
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


bool Child(const Node& parent, int32_t index, const Action& a, const Reach& reach, int32_t floor, Node& child, bool& matched) {
  child = {parent.s, index, a, parent.moves, parent.margin, false, -1};
  std::vector<Press> presses;
  matched = false;
  if (!Apply(child.s, a, &reach, &presses, child.margin, matched) || child.margin < floor) return false;
  child.moves += static_cast<int32_t>(presses.size());
  return true;
}

bool Visited::Earlier(const SoloState& s) {
  auto [it, fresh] = ticks_.try_emplace(KeyOf(s), s.tick);
  if (fresh) return true;
  if (it->second <= s.tick) return false;
  it->second = s.tick;
  return true;
}

std::vector<Action> StepsTo(const std::vector<Node>& nodes, int32_t last) {
  std::vector<Action> steps;
  for (int32_t i = last; i > 0; i = nodes[i].parent) steps.push_back(nodes[i].action);
  std::reverse(steps.begin(), steps.end());
  return steps;
}

bool ReplaySteps(const SoloState& start, const std::vector<Action>& steps, Solution& out) {
  SoloState s = start;
  int32_t margin = kFar;
  bool matched = false;
  out.presses.clear();
  for (const Action& a : steps) Apply(s, a, nullptr, &out.presses, margin, matched);
  out.found = s.gameState == 5;
  out.clearTick = s.tick;
  out.margin = margin;
  return out.found;
}

}  // namespace vorlix::solver
