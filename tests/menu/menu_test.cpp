// The menu tick: cursor and values from the held keys, what is redrawn, the start key, the bonus
// key chord, and the ring of cleared stages.
#include <cmath>
#include <vector>

#include "fixture.h"

namespace vorlix {
namespace {

struct Menu : testing::StartedGame {
  void SetUp() override {
    StartedGame::SetUp();
    Timer3_Timer(g);  // the first tick redraws everything
  }
  void TickWith(const std::vector<int>& keys) {
    for (int k : keys) Form_KeyDown(g, static_cast<int16_t>(k));
    Timer3_Timer(g);
    ReleaseAll();
  }
};

TEST_F(Menu, FirstTickRedrawsEverythingWithLineOneSelectedAndSheetZeroPreviewed) {
  EXPECT_EQ(Label4(g, 0).colour, Rgb(128, 255, 128));
  for (int i = 1; i < 6; ++i) EXPECT_EQ(Label4(g, i).colour, Rgb(0, 128, 0));
  const char* values[6] = {"[ V ]   W     B  ", "[ 1 ]   2     3  ", "1", "20", "3", "2"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Label5(g, i).text, values[i]);
  EXPECT_EQ(work(g).surface.pixels, [&] {
    Surface expected = work(g).surface;
    TileCopy(expected, {0, 0, 400, 200}, typ(g, 0).surface, {0, 0, 400, 200});
    return expected.pixels;
  }());
  // Slots 1..3 show colours 0..2, slots 4..8 the empty slot tiles, slot 0 the column's ground.
  for (int i = 1; i <= 8; ++i) {
    const int32_t y = 340 - 40 * i;
    EXPECT_TRUE(testing::ShowsTile(g, menu(g, 0).surface, i <= 3 ? i - 1 : kSlotLeft, 38, y)) << i;
    EXPECT_TRUE(testing::ShowsTile(g, menu(g, 1).surface, i <= 3 ? 20 + i - 1 : kSlotRight, 38, y)) << i;
  }
  EXPECT_EQ(menu(g, 0).surface.At(50, 350), Rgb(0, 0, 64));
  EXPECT_EQ(menu(g, 1).surface.At(50, 350), Rgb(64, 0, 0));
}

struct KeyCase {
  const char* name;
  int16_t startLine, startValue;
  std::vector<int> keys;
  int16_t line, value;  // the line selected after the tick and its value
};

class MenuKeys : public Menu, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeys, MoveTheCursorAndChangeTheValueWithinTheirRanges) {
  const KeyCase& c = GetParam();
  s().menuCursor = c.startLine;
  s().optValue[c.startLine] = c.startValue;
  TickWith(c.keys);
  EXPECT_EQ(s().menuCursor, c.line);
  EXPECT_EQ(s().optValue[c.line], c.value);
}

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Table, MenuKeys,
    ::testing::Values(
        KeyCase{"up_at_line_1", 1, 0, {vk::Up}, 1, 0}, KeyCase{"down_at_line_6", 6, 2, {vk::X}, 6, 2},
        KeyCase{"both_down_keys_move_two", 2, 0, {vk::X, vk::Down}, 4, 20},
        KeyCase{"both_down_keys_from_5_stay", 5, 3, {vk::X, vk::Down}, 5, 3},
        KeyCase{"opposite_keys_cancel", 3, 1, {vk::W, vk::Down, vk::A, vk::Right}, 3, 1},
        KeyCase{"left_at_lowest_mode", 1, 0, {vk::Left}, 1, 0}, KeyCase{"right_at_highest_mode", 1, 2, {vk::D}, 1, 2},
        KeyCase{"stage_20_stops", 3, 20, {vk::Right}, 3, 20}, KeyCase{"stage_1_stops", 3, 1, {vk::A}, 3, 1},
        KeyCase{"blocks_39_stops", 4, 39, {vk::D}, 4, 39}, KeyCase{"blocks_16_stops", 4, 16, {vk::Left}, 4, 16},
        KeyCase{"colours_8_stops", 5, 8, {vk::Right}, 5, 8}, KeyCase{"colours_1_stops", 5, 1, {vk::A}, 5, 1},
        KeyCase{"speed_9_stops", 6, 9, {vk::D}, 6, 9}, KeyCase{"speed_1_stops", 6, 1, {vk::Left}, 6, 1},
        KeyCase{"both_right_keys_at_speed_8_stay", 6, 8, {vk::D, vk::Right}, 6, 8},
        KeyCase{"both_right_keys_at_speed_7", 6, 7, {vk::D, vk::Right}, 6, 9},
        KeyCase{"move_and_change_acts_on_the_new_line", 1, 0, {vk::Down, vk::Right}, 2, 1},
        KeyCase{"one_step_up", 4, 20, {vk::Right}, 4, 21}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST_F(Menu, APreviewRedrawFollowsBlockTypeAndSelectButNotOtherLines) {
  const struct {
    const char* name;
    int16_t line;
    std::vector<int> keys;
    bool preview;
  } cases[] = {{"stage value", 3, {vk::Right}, false}, {"speed value", 6, {vk::A}, false},
               {"mode value", 1, {vk::Right}, false}, {"block type value", 2, {vk::Right}, true},
               {"select value", 5, {vk::Left}, true}, {"moving onto line 2", 1, {vk::Down}, true},
               {"moving onto line 5", 6, {vk::Up}, true}, {"moving onto line 4", 5, {vk::Up}, false},
               {"nothing held", 5, {}, false}};
  for (const auto& c : cases) {
    s().menuCursor = c.line;
    menu(g, 0).surface.At(40, 300) = 0x123456;  // a mark that a redraw of slot 1 paints over
    TickWith(c.keys);
    EXPECT_EQ(menu(g, 0).surface.At(40, 300) != 0x123456, c.preview) << c.name;
    s().optValue = [&] { auto v = s().optValue; v[1] = 0; v[2] = 0; v[5] = 3; return v; }();
    Label5(g, 4).text = "99";
    TickWith({});
  }
}

TEST_F(Menu, SelectAtOneLeavesOnlySlotOneInColour) {
  s().menuCursor = 5;
  s().optValue[5] = 2;
  TickWith({vk::Left});
  EXPECT_TRUE(testing::ShowsTile(g, menu(g, 0).surface, 0, 38, 300));
  EXPECT_TRUE(testing::ShowsTile(g, menu(g, 1).surface, 20, 38, 300));
  for (int i = 2; i <= 8; ++i) EXPECT_TRUE(testing::ShowsTile(g, menu(g, 0).surface, kSlotLeft, 38, 340 - 40 * i));
}

TEST_F(Menu, SelectedNameIsLitAndTheOthersDark) {
  TickWith({vk::Down});
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Label4(g, i).colour, i == 1 ? Rgb(128, 255, 128) : Rgb(0, 128, 0));
}

TEST_F(Menu, SpaceResetsBothScoresAndStartsAGameOfTheSelectedMode) {
  s().score[0] = 4;
  s().score[1] = 2;
  TickWith({vk::Space});
  EXPECT_EQ(s().score[0], 0);
  EXPECT_EQ(s().score[1], 0);
  EXPECT_EQ(Label6(g, 0).text, "0");
  EXPECT_EQ(Label6(g, 1).text, "1") << "the single-player game shows its stage";
  EXPECT_EQ(g.win.timer(Timer3).interval, 0);
  EXPECT_EQ(g.win.timer(Timer1).interval, 50);
  EXPECT_FALSE(titl(g).visible);
}

TEST_F(Menu, TheChordSwitchesInTheBonusSheetOncePerRun) {
  Game stored;
  s().menuCursor = 2;
  TickWith({vk::Right, vk::Right});
  ASSERT_EQ(s().optValue[2], 1);
  TickWith({vk::K, vk::Q});
  EXPECT_EQ(s().bonusState, 0) << "two keys of the three do nothing";
  TickWith({vk::K, vk::Q, vk::J});
  EXPECT_EQ(s().bonusState, 9);
  EXPECT_EQ(s().optValue[2], 0);
  EXPECT_EQ(Label5(g, 4).text, "99");
  const Surface& bonus = typ(stored, 3).surface;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      ASSERT_EQ(typ(g, 0).surface.At(x, y), bonus.At(x, y));
      ASSERT_EQ(work(g).surface.At(x, y), bonus.At(x, y));
    }
  // The next tick redraws the preview in full from the bonus sheet.
  TickWith({});
  EXPECT_NE(Label5(g, 4).text, "99");
  EXPECT_TRUE(testing::ShowsTile(g, menu(g, 0).surface, 0, 38, 300));
  EXPECT_EQ(menu(g, 0).surface.At(38 + 20, 300 + 20), bonus.At(20, 20));
  // Once per run: another chord after choosing sheet 2 leaves sheet 1 selected.
  TickWith({vk::Right});
  TickWith({vk::K, vk::Q, vk::J});
  EXPECT_EQ(s().optValue[2], 1);
}

TEST_F(Menu, SpaceWithTheChordStartsWithTheOldSheetThenSwitches) {
  TickWith({vk::Space, vk::K, vk::Q, vk::J});
  Game stored;
  EXPECT_EQ(s().bonusState, 9);
  EXPECT_EQ(feed(g, 1).surface.At(5, 5 + 40 * 4), [&] {
    // The well was drawn from sheet 0 as stored, before the chord replaced work.
    const int16_t v = Cell(s(), 1, 0, 4);
    return typ(stored, 0).surface.At(TileX(v) + 5, TileY(v) + 5);
  }());
}

TEST_F(Menu, StageRingPrintsClearedStagesAtTheirPlacesAndTheMessageAtTwenty) {
  const Surface before = titl(g).surface;
  s().stageClear[1] = 9;
  s().stageClear[10] = 9;
  DrawStageRing(g);
  const Surface& after = titl(g).surface;
  const struct {
    int stage;
    double x, y;
    uint32_t colour;
  } places[] = {{1, 40.3, 129.2, Rgb(30, 90, 210)}, {10, 148.7, 309.5, Rgb(120, 90, 120)}};
  int changedOutside = 0;
  for (int32_t y = 0; y < after.height; ++y)
    for (int32_t x = 0; x < after.width; ++x) {
      if (after.At(x, y) == before.At(x, y)) continue;
      bool near = false;
      for (const auto& p : places) {
        const auto px = static_cast<int32_t>(std::lround(p.x)), py = static_cast<int32_t>(std::lround(p.y));
        if (x >= px && x < px + 30 && y >= py && y < py + 16) {
          near = true;
          EXPECT_EQ(after.At(x, y), p.colour) << "stage " << p.stage;
        }
      }
      changedOutside += !near;
    }
  EXPECT_EQ(changedOutside, 0);
  for (const auto& p : places) {
    int lit = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 30; ++x) lit += after.At(static_cast<int32_t>(std::lround(p.x)) + x, static_cast<int32_t>(std::lround(p.y)) + y) == p.colour;
    EXPECT_GT(lit, 5) << "stage " << p.stage;
  }
  // Nineteen stages: no message; twenty: the message at (110, 120).
  for (int i = 1; i <= 19; ++i) s().stageClear[i] = 9;
  const Surface nineteen = [&] { DrawStageRing(g); return titl(g).surface; }();
  int message = 0;
  for (int32_t x = 110; x < 250; ++x)
    for (int32_t y = 120; y < 135; ++y) message += nineteen.At(x, y) == Rgb(250, 250, 200);
  EXPECT_EQ(message, 0);
  s().stageClear[20] = 9;
  DrawStageRing(g);
  for (int32_t x = 110; x < 250; ++x)
    for (int32_t y = 120; y < 135; ++y) message += titl(g).surface.At(x, y) == Rgb(250, 250, 200);
  EXPECT_GT(message, 50);
}

}  // namespace
}  // namespace vorlix
