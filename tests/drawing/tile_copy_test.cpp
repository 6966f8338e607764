// The tile copy: unscaled copies, the AND-combining shrink, enlargement, self-copies and clipping.
#include <gtest/gtest.h>

#include "tile_copy.h"

namespace vorlix {
namespace {

// A surface whose every pixel is distinct: colour = x + 1000 y + 0x100000.
Surface Numbered(int32_t w, int32_t h) {
  // Pixel (x, y) gets 0x100000 + x + 1000y; for example, (3, 2) gets 0x100000 + 2003. Colours stay
  // distinct as long as x stays below 1000.
  Surface s(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) s.At(x, y) = static_cast<uint32_t>(0x100000 + x + 1000 * y);
  return s;
}

// A fill colour that marks pixels TileCopy must leave alone.
constexpr uint32_t kUntouched = 0xABCDEF;

TEST(TileCopy, EqualSizesCopyPixelForPixel) {
  const Surface src = Numbered(80, 80);
  Surface dst(50, 50, kUntouched);
  // The 40x40 rectangle at (5, 7) gets the source rectangle at (30, 20). Every pixel outside it
  // must keep kUntouched.
  TileCopy(dst, {5, 7, 40, 40}, src, {30, 20, 40, 40});
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 50; ++x) {
      const bool inside = x >= 5 && x < 45 && y >= 7 && y < 47;
      EXPECT_EQ(dst.At(x, y), inside ? src.At(x - 5 + 30, y - 7 + 20) : kUntouched) << x << "," << y;
    }
}

TEST(TileCopy, ShrinkToHalfAndsTheFourSourcePixels) {
  Surface src(40, 40);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) src.At(x, y) = 0xFFFFFF & ~(1u << ((x % 2) + 2 * (y % 2))) & ~(static_cast<uint32_t>(x) << 8);
  Surface dst(20, 20, kUntouched);
  // Copying 40x40 onto 20x20 halves both axes.
  TileCopy(dst, {0, 0, 20, 20}, src, {0, 0, 40, 40});
  for (int32_t j = 0; j < 20; ++j)
    for (int32_t i = 0; i < 20; ++i) {
      // Destination pixel (i, j) must be the AND of the 2x2 source block starting at (2i, 2j).
      const uint32_t expected = src.At(2 * i, 2 * j) & src.At(2 * i + 1, 2 * j) & src.At(2 * i, 2 * j + 1) & src.At(2 * i + 1, 2 * j + 1);
      ASSERT_EQ(dst.At(i, j), expected) << i << "," << j;
    }
  // Each of the four low bits is cleared by exactly one pixel of the block, so all four are gone.
  EXPECT_EQ(dst.At(3, 3) & 0xF, 0u);
}

TEST(TileCopy, FortyOntoFortyOneRepeatsOneRow) {
  const Surface src = Numbered(40, 40);
  Surface dst(40, 41, kUntouched);
  // Forty source rows are stretched onto 41 destination rows. The columns map one to one, so only
  // one row may appear twice.
  TileCopy(dst, {0, 0, 40, 41}, src, {0, 0, 40, 40});
  int repeats = 0;
  for (int32_t y = 0; y < 41; ++y) {
    const uint32_t first = dst.At(0, y);
    // Column 0 has x = 0, so its colour minus the base must be a multiple of 1000. Any nonzero x
    // would leave a remainder.
    ASSERT_EQ((first - 0x100000) % 1000, 0u) << "columns are copied unscaled";
    if (y > 0 && dst.At(0, y) == dst.At(0, y - 1)) ++repeats;
  }
  EXPECT_EQ(repeats, 1);
  // The first and last destination rows must come from the first and last source rows.
  EXPECT_EQ(dst.At(0, 0), src.At(0, 0));
  EXPECT_EQ(dst.At(39, 40), src.At(39, 39));
}

TEST(TileCopy, SelfCopyOnePixelDownKeepsTheTopRow) {
  Surface s = Numbered(30, 20);
  const Surface before = s;
  // The destination lies one row below the source in the same surface. A copy that wrote row by
  // row from the top would spread row 0 down the whole image.
  TileCopy(s, {0, 1, 30, 19}, s, {0, 0, 30, 19});
  for (int32_t x = 0; x < 30; ++x) {
    EXPECT_EQ(s.At(x, 0), before.At(x, 0));
    for (int32_t y = 1; y < 20; ++y) ASSERT_EQ(s.At(x, y), before.At(x, y - 1)) << x << "," << y;
  }
}

TEST(TileCopy, SelfCopyUpAndSidewaysReadsTheWholeSourceFirst) {
  Surface s = Numbered(30, 20);
  const Surface before = s;
  // This self-copy moves the image three columns left and two rows up.
  TileCopy(s, {0, 0, 27, 18}, s, {3, 2, 27, 18});
  for (int32_t y = 0; y < 18; ++y)
    for (int32_t x = 0; x < 27; ++x) ASSERT_EQ(s.At(x, y), before.At(x + 3, y + 2));
}

// A named destination and source rectangle pair. The name is printed by PrintTo and also used to
// build each case's test name.
struct ClipCase {
  const char* name;
  Rect to;
  Rect from;
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class TileCopyClipping : public ::testing::TestWithParam<ClipCase> {};

// Whatever the rectangles, a pixel changes only when both its destination and its source lie inside
// their surfaces, and then it takes the source's colour.
TEST_P(TileCopyClipping, WritesExactlyThePixelsWithBothEndsInside) {
  const ClipCase& c = GetParam();
  const Surface src = Numbered(60, 50);
  Surface dst(40, 30, kUntouched);
  TileCopy(dst, c.to, src, c.from);
  for (int32_t y = 0; y < dst.height; ++y)
    for (int32_t x = 0; x < dst.width; ++x) {
      // (i, j) is the pixel's place inside the destination rectangle; the source pixel sits at
      // from + (i, j).
      const int32_t i = x - c.to.x, j = y - c.to.y;
      const bool inRect = i >= 0 && j >= 0 && i < c.to.width && j < c.to.height;
      const bool srcInside = src.Contains(c.from.x + i, c.from.y + j);
      const uint32_t expected = inRect && srcInside ? src.At(c.from.x + i, c.from.y + j) : kUntouched;
      ASSERT_EQ(dst.At(x, y), expected) << c.name << " at " << x << "," << y;
    }
}

// The name generator replaces spaces with underscores, because gtest parameter names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Edges, TileCopyClipping,
    ::testing::Values(ClipCase{"left", {-10, 5, 40, 20}, {0, 0, 40, 20}}, ClipCase{"right", {25, 5, 40, 20}, {0, 0, 40, 20}},
                      ClipCase{"top", {5, -12, 20, 40}, {0, 0, 20, 40}}, ClipCase{"bottom", {5, 20, 20, 40}, {0, 0, 20, 40}},
                      ClipCase{"source left", {0, 0, 40, 30}, {-40, 0, 40, 30}},
                      ClipCase{"source partly right", {0, 0, 40, 30}, {40, 10, 40, 30}},
                      ClipCase{"source wholly outside", {0, 0, 40, 30}, {100, 100, 40, 30}},
                      ClipCase{"wider than both", {0, 0, 400, 200}, {0, 0, 400, 200}}),
    [](const ::testing::TestParamInfo<ClipCase>& c) {
      std::string n = c.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(TileCopy, ScaledCopyFromOutsideTheSourceLeavesTheDestination) {
  const Surface src = Numbered(40, 40);
  Surface dst(20, 20, kUntouched);
  // The source rectangle lies entirely left of the source surface and is shrunk by half, so the
  // scaling path must also write nothing.
  TileCopy(dst, {0, 0, 20, 20}, src, {-40, 0, 40, 40});
  for (uint32_t p : dst.pixels) ASSERT_EQ(p, kUntouched);
}

}  // namespace
}  // namespace vorlix
