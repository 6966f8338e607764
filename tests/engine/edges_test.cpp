// Matching, breaking and the bingo test at the edges of the window: rows 0 and 8 where rows enter
// and leave, rows 1 and 7 beside them, columns 0 and 4, for both players and both kinds of mode.
#include <string>

#include "play_fixture.h"

namespace vorlix {
namespace {

struct Spot {
  int c, r;
};

// Where the moved block starts, as the direction it slides in to reach its resting cell.
enum class From { Right, Left, Above, Below };

struct Edges : testing::Play {
  // Player p's hole at `rest`, the block v beside it, slid into the hole and run to its settling tick.
  void SlideAndSettle(int p, Spot rest, From from, int16_t v) {
    Spot start = rest;
    int key = 0;
    switch (from) {
      case From::Right: start.c += 1; key = p == 0 ? vk::A : vk::Left; break;
      case From::Left: start.c -= 1; key = p == 0 ? vk::D : vk::Right; break;
      case From::Above: start.r -= 1; key = p == 0 ? vk::X : vk::Down; break;
      case From::Below: start.r += 1; key = p == 0 ? vk::W : vk::Up; break;
    }
    PlaceHole(p, rest.c, rest.r);
    Put(p, start.c, start.r, v);
    Press({key});
    Tick(4);
  }
  // The board's sixth column is storage no window shows; a column test that strays past column 4,
  // or before column 0 into the row above, reads it.
  void FillStorageColumn(int16_t v) {
    for (auto& row : s().board) row[5] = v;
  }
  bool StorageColumnHolds(int16_t v) {
    for (const auto& row : s().board)
      if (row[5] != v) return false;
    return true;
  }
};

// The players and modes: two-player matches lock, single-player matches vanish.
struct Side {
  const char* name;
  int16_t mode;
  int p;
};
constexpr Side kSides[] = {{"WALL player 0", kModeWall, 0}, {"WALL player 1", kModeWall, 1},
                           {"VORLIX", kModeSolo, 1}};

int16_t Locked(const Side& side, int16_t v) { return side.mode == kModeSolo ? kEmpty : static_cast<int16_t>(v + 10); }
// One of the opponent's locked blocks; the wall in the single-player mode.
int16_t OpponentLocked(const Side& side) {
  return side.mode == kModeSolo ? kWall : static_cast<int16_t>(30 - 20 * side.p + 4);
}
int16_t Freed(const Side& side, int16_t w) { return side.mode == kModeSolo ? kEmpty : static_cast<int16_t>(w - 10); }

struct EdgeCase {
  const char* name;
  Spot rest;
  From from;
  Spot outside;  // an equal block here is never matched (and a locked one never freed)
  Spot inside;   // an equal block here is matched
  Spot beside;   // next to the matched inside block: an opponent's locked block here is freed
};

constexpr EdgeCase kEdgeCases[] = {
    {"row 1 column 0", {0, 1}, From::Right, {0, 0}, {0, 2}, {1, 2}},
    {"row 1 column 4", {4, 1}, From::Left, {4, 0}, {4, 2}, {3, 2}},
    {"row 1 column 2", {2, 1}, From::Left, {2, 0}, {2, 2}, {2, 3}},
    {"row 7 column 0", {0, 7}, From::Right, {0, 8}, {0, 6}, {1, 6}},
    {"row 7 column 4", {4, 7}, From::Left, {4, 8}, {4, 6}, {3, 6}},
    {"row 7 column 2", {2, 7}, From::Right, {2, 8}, {2, 6}, {2, 5}},
    // Beside columns 0 and 4 there is only the storage column.
    {"column 0 row 4", {0, 4}, From::Above, {-1, -1}, {1, 4}, {1, 5}},
    {"column 4 row 4", {4, 4}, From::Below, {-1, -1}, {3, 4}, {3, 3}},
};

TEST_F(Edges, EqualBlocksInRowsZeroAndEightNeverMatchThoseInsideDo) {
  for (const Side& side : kSides) {
    for (const EdgeCase& e : kEdgeCases) {
      const std::string name = std::string(side.name) + ", " + e.name;
      Start(side.mode);
      const auto v = static_cast<int16_t>(20 * side.p + 3);
      FillStorageColumn(v);
      if (e.outside.c >= 0) Put(side.p, e.outside.c, e.outside.r, v);
      Put(side.p, e.inside.c, e.inside.r, v);
      SlideAndSettle(side.p, e.rest, e.from, v);
      EXPECT_EQ(s().phase[side.p], 3) << name;
      EXPECT_EQ(At(side.p, e.rest.c, e.rest.r), Locked(side, v)) << name;
      EXPECT_EQ(At(side.p, e.inside.c, e.inside.r), Locked(side, v)) << name;
      if (e.outside.c >= 0) {
        EXPECT_EQ(At(side.p, e.outside.c, e.outside.r), v) << name;
      }
      EXPECT_TRUE(StorageColumnHolds(v)) << name;
    }
  }
}

TEST_F(Edges, BreakingFromRowsOneAndSevenStopsAtTheRowsOutside) {
  for (const Side& side : kSides) {
    for (const EdgeCase& e : kEdgeCases) {
      const std::string name = std::string(side.name) + ", " + e.name;
      Start(side.mode);
      const auto v = static_cast<int16_t>(20 * side.p + 5);
      const int16_t w = OpponentLocked(side);
      FillStorageColumn(w);
      if (e.outside.c >= 0) Put(side.p, e.outside.c, e.outside.r, w);
      Put(side.p, e.inside.c, e.inside.r, v);
      Put(side.p, e.beside.c, e.beside.r, w);
      SlideAndSettle(side.p, e.rest, e.from, v);
      ASSERT_EQ(s().phase[side.p], 3) << name;
      Tick();  // breaking
      EXPECT_EQ(s().phase[side.p], 0) << name;
      EXPECT_EQ(At(side.p, e.beside.c, e.beside.r), Freed(side, w)) << name;
      if (e.outside.c >= 0) {
        EXPECT_EQ(At(side.p, e.outside.c, e.outside.r), w) << name;
      }
      EXPECT_TRUE(StorageColumnHolds(w)) << name;
    }
  }
}

// The opponent's locked blocks are a range of ten codes; its first and last codes bar the hole
// and are freed like the others, the codes beside the range do neither.
TEST_F(Edges, TheOpponentsLockedRangeEndsBarTheHoleAndAreFreed) {
  for (int p = 0; p <= 1; ++p) {
    const int first = 30 - 20 * p, last = 39 - 20 * p;
    const struct {
      int code;
      bool locked;
    } cases[] = {{first - 1, false}, {first, true}, {last, true}, {last + 1 == 40 ? 42 : last + 1, false}};
    for (const auto& c : cases) {
      const std::string name = "player " + std::to_string(p) + ", code " + std::to_string(c.code);
      const auto w = static_cast<int16_t>(c.code);
      Start(kModeWall);
      PlaceHole(p, 2, 4);
      Put(p, 3, 4, w);
      Press({p == 0 ? vk::A : vk::Left});
      EXPECT_EQ(s().phase[p], c.locked ? 0 : 1) << name << ": the hole may enter unless the block is locked";
      EXPECT_EQ(At(p, 3, 4), c.locked ? w : HoleOf(p)) << name;
      // Beside a match: freed (ten codes down) only inside the range.
      Start(kModeWall);
      const auto v = static_cast<int16_t>(20 * p + 6);
      Put(p, 1, 3, v);
      Put(p, 1, 2, w);
      SlideAndSettle(p, {1, 4}, From::Right, v);
      ASSERT_EQ(s().phase[p], 3) << name;
      Tick();
      EXPECT_EQ(At(p, 1, 2), c.locked ? w - 10 : w) << name;
    }
  }
}

// A row of four of the player's locked blocks and one gap, in window row 1 or 7; the gap holds a
// free block that the move matches from the row beside, which fills the row unless one of the
// other four is the opponent's.
TEST_F(Edges, BingoRowsWithTheGapInEachColumn) {
  for (int p = 0; p <= 1; ++p) {
    for (int row : {1, 7}) {
      for (int gap = 0; gap <= 4; ++gap) {
        for (bool opponentInRow : {false, true}) {
          const std::string name = "player " + std::to_string(p) + ", row " + std::to_string(row) + ", gap in column " +
                                   std::to_string(gap) + (opponentInRow ? ", opponent's block in the row" : "");
          Start(kModeBingo);
          const auto v = static_cast<int16_t>(20 * p + 2);
          for (int c = 0; c <= 4; ++c) Put(p, c, row, static_cast<int16_t>(20 * p + 10 + c));
          if (opponentInRow) Put(p, (gap + 2) % 5, row, static_cast<int16_t>(30 - 20 * p + 1));
          Put(p, gap, row, v);
          const Spot rest{gap, row == 1 ? 2 : 6};
          SlideAndSettle(p, rest, gap == 4 ? From::Left : From::Right, v);
          EXPECT_EQ(At(p, gap, row), v + 10) << name;
          if (opponentInRow) {
            EXPECT_EQ(s().gameState, 0) << name;
          } else {
            EXPECT_EQ(s().gameState, 4 + p) << name;
            EXPECT_EQ(s().posY[5 + p], row) << name;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vorlix
