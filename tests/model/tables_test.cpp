// The built-in tables: options with their ranges and texts, and the stage maps' format.
#include <gtest/gtest.h>

#include <cctype>

#include "tables.h"

namespace vorlix {
namespace {

TEST(InitTables, OptionsStartWithTheirValuesAndRanges) {
  GameState s;
  InitTables(s);
  const struct {
    int n;
    int16_t value, lowest, firstNotAllowed;
  } options[] = {{1, 0, 0, 3}, {2, 0, 0, 3}, {3, 1, 1, 21}, {4, 20, 16, 40}, {5, 3, 1, 9}, {6, 2, 1, 10}};
  for (const auto& o : options) {
    EXPECT_EQ(s.optValue[o.n], o.value) << "option " << o.n;
    EXPECT_EQ(s.optMin[o.n], o.lowest) << "option " << o.n;
    EXPECT_EQ(s.optMax[o.n], o.firstNotAllowed) << "option " << o.n;
  }
  for (int unused : {0, 7, 8, 9, 10}) {
    EXPECT_EQ(s.optValue[unused], 0);
    EXPECT_EQ(s.optMax[unused], 0);
  }
}

TEST(InitTables, OptionTextsMarkTheSelectedItem) {
  GameState s;
  InitTables(s);
  EXPECT_EQ(s.optText[0][1], "[ V ]   W     B  ");
  EXPECT_EQ(s.optText[1][1], "  V   [ W ]   B  ");
  EXPECT_EQ(s.optText[2][1], "  V     W   [ B ]");
  EXPECT_EQ(s.optText[0][2], "[ 1 ]   2     3  ");
  EXPECT_EQ(s.optText[1][2], "  1   [ 2 ]   3  ");
  EXPECT_EQ(s.optText[2][2], "  1     2   [ 3 ]");
  for (int v = 0; v < 11; ++v)
    for (int n = 0; n < 6; ++n) {
      const bool used = v < 3 && (n == 1 || n == 2);
      EXPECT_EQ(s.optText[v][n].size(), used ? 17u : 0u) << v << "," << n;
    }
}

TEST(InitTables, EveryStageMapHasADigitAtEachReadPositionAndAnEmptyHoleCell) {
  GameState s;
  InitTables(s);
  for (int stage = 1; stage <= 20; ++stage) {
    const std::string& m = s.stageMap[stage];
    ASSERT_EQ(m.size(), 95u) << "stage " << stage;
    for (int g = 1; g <= 16; ++g) {
      for (int c = 1; c <= 5; ++c) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(m[6 * (g - 1) + c - 1]))) << stage;
      if (g < 16) {
        EXPECT_EQ(m[6 * g - 1], '/') << stage;
      }
    }
    EXPECT_EQ(m[6 * 11 + 2], '0') << "group 12, character 3 of stage " << stage;
  }
  for (int unused : {0, 21, 22, 23, 24, 25}) EXPECT_TRUE(s.stageMap[unused].empty());
}

TEST(InitTables, KnownMapsAndClearedMarks) {
  GameState s;
  s.stageClear[7] = 9;
  s.bonusState = 9;
  InitTables(s);
  EXPECT_EQ(s.stageMap[1], "88888/88888/88888/88888/90999/99999/99999/00000/20000/00200/04000/00000/00004/00000/00000/88888");
  EXPECT_EQ(s.stageMap[20], "99999/60999/00999/29925/99906/22999/53999/99904/99900/50435/00000/00003/00999/00999/00099/30098");
  EXPECT_EQ(s.stageMap[16], "09999/09998/30999/00900/00900/70900/50900/00900/03900/00907/00999/00000/99090/00000/00009/05999");
  for (int stage = 1; stage <= 20; ++stage) EXPECT_EQ(s.stageClear[stage], 0);
  EXPECT_EQ(s.bonusState, 0);
}

}  // namespace
}  // namespace vorlix
