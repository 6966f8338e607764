// The steps of the stage searches over the positions in which the hole is idle: the hole walks
// through empty cells and slides one block (or the goal) into it, or waits for the next ring turn;
// every step is played tick by tick on the model, so its timing is the game's.
#pragma once
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "search.h"
#include "solo_model.h"

namespace vorlix::solver {

// Where each arrow finds the block it slides: the Left key slides the block right of the hole.
constexpr int kTargetDx[4] = {1, -1, 0, 0};
constexpr int kTargetDy[4] = {0, 0, 1, -1};
constexpr uint8_t kBits[4] = {kLeft, kRight, kUp, kDown};
constexpr int32_t kFar = 1 << 20;

inline int Wrap(int ringRow) { return ((ringRow - 1) % 16 + 16) % 16 + 1; }
inline bool IsBlock(int v) { return v >= 21 && v <= 27; }

// The ring seen from now on: rows leave the window at the bottom (below window row 7) and come
// back at the top, so no way leads down from window row 7 to the row below it.
bool Cut(const SoloState& s, int fromRow, int toRow);

// Ticks between the next key read and the ring turn that would push the idle hole out.
int32_t Margin(const SoloState& s);

struct Cell2 {
  int8_t row = 0, col = 0;  // ring row 1..16, column
};

// The cells the hole reaches through empty cells inside window rows 1..7, with the way back.
struct Reach {
  std::array<std::array<int8_t, 5>, 17> from{};  // -1 unreached; else the key that got here
  std::vector<Cell2> order;
};

Reach HoleReach(const SoloState& s);

// The cells whose value passes `keep`, ring row by ring row from row 1 and left to right.
template <class Keep>
std::vector<Cell2> CellsWhere(const SoloState& s, Keep keep) {
  std::vector<Cell2> cells;
  for (int R = 1; R <= 16; ++R)
    for (int c = 0; c <= 4; ++c)
      if (keep(s.board[R][c])) cells.push_back({static_cast<int8_t>(R), static_cast<int8_t>(c)});
  return cells;
}

// The ring cell of the hole (while idle).
inline Cell2 HoleCell(const SoloState& s) { return {static_cast<int8_t>(RingRow(s, s.posY)), static_cast<int8_t>(s.posX)}; }

// Whether the hole has pushed a block out of a dead end and stands shut in behind it: all it
// could do is push the block back.
bool ShutIn(const SoloState& s);

// A position for the duplicate test: the board in nibbles and the ring turns made; the hole counts
// by the cells it can walk to, not by the one it stands on.
using Key = std::array<uint8_t, 42>;
struct KeyHash {
  size_t operator()(const Key& k) const {
    uint64_t h = 1469598103934665603ull;
    for (const uint8_t b : k) h = (h ^ b) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
Key KeyOf(const SoloState& s);

enum Kind : int8_t { kPush, kWait };

struct Action {
  Kind kind = kPush;
  Cell2 dest;  // where the hole walks before the push
  int8_t key = 0;
};


// Plays one step on `s`; false when the game would be lost or a press refused. `matched` is set
// when a move of the step made a match; the presses are added to `out` when it is given.
bool Apply(SoloState& s, const Action& a, const Reach* reach, std::vector<Press>* out, int32_t& margin, bool& matched);

struct Node {
  SoloState s;
  int32_t parent = -1;
  Action action;
  int32_t moves = 0;
  int32_t margin = 1 << 30;
  bool done = false;  // the goal has been slid
  int32_t estimate = -1;  // -1 until worked out, when the node first comes up
};


// The position after step `a` from node `parent` (at `index`), its presses counted and its least
// margin kept; false when the step loses the game, is refused, or reads a key nearer than `floor`
// ticks to the turn that would push the hole out. `matched` tells whether it made a match.
bool Child(const Node& parent, int32_t index, const Action& a, const Reach& reach, int32_t floor, Node& child, bool& matched);

// The earliest play tick at which each position was reached: a position reached again no earlier
// is not worth trying again.
class Visited {
 public:
  // Whether `s` is new or reached earlier than before; remembers it so.
  bool Earlier(const SoloState& s);

 private:
  std::unordered_map<Key, int32_t, KeyHash> ticks_;
};

// Every step from a position: each block or goal in the window that the hole can reach the side
// of and slide, and the wait for the next ring turn.
std::vector<Action> Actions(const SoloState& s, const Reach& reach);

// The steps that led from the first node to node `last`, in the order they were taken.
std::vector<Action> StepsTo(const std::vector<Node>& nodes, int32_t last);

// Plays the steps again from the start, collecting the presses into `out`.
bool ReplaySteps(const SoloState& start, const std::vector<Action>& steps, Solution& out);

struct Entry {
  int32_t f, margin, index;
  bool operator<(const Entry& o) const {
    if (f != o.f) return f > o.f;
    if (margin != o.margin) return margin < o.margin;
    return index > o.index;
  }
};

using CostMap = std::array<std::array<int32_t, 5>, 17>;
using Opened = std::array<std::array<bool, 5>, 17>;

}  // namespace vorlix::solver
