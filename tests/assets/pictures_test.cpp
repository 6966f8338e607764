// The stored pictures: format of the six BMP files, the white margin of the
// tile sheets, the dominant tones of the described rows, the tiles that must
// be identical and those that must differ, dark holes, cool and warm players,
// and the icon's transparent colour key.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

double distance(Rgb a, Rgb b) {
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return std::sqrt(dr * dr + dg * dg + db * db);
}

double luminance(Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

std::ostream& operator<<(std::ostream& os, Rgb c) {
  return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

// An 8-bit BMP as stored: the header fields the game relies on, the colour
// table and the palette index of every pixel, top row first.
struct Bmp {
  bool ok = false;
  std::string error;
  std::uint16_t magic = 0;
  std::uint32_t fileSize = 0, dataOffset = 0, headerSize = 0, compression = 0, coloursUsed = 0;
  std::int32_t width = 0, height = 0;
  std::uint16_t planes = 0, bitsPerPixel = 0;
  std::size_t actualSize = 0;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> index;  // width * |height|, top row first

  int w() const { return width; }
  int h() const { return std::abs(height); }
  std::uint8_t at(int x, int y) const {
    return index[static_cast<std::size_t>(y) * static_cast<std::size_t>(w()) +
                 static_cast<std::size_t>(x)];
  }
  Rgb rgb(int x, int y) const { return palette[at(x, y)]; }
};

std::uint32_t le(const std::vector<std::uint8_t>& d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[at + static_cast<std::size_t>(i)];
  return v;
}

Bmp readBmp(const std::string& path) {
  Bmp bmp;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    bmp.error = "cannot open " + path;
    return bmp;
  }
  const std::vector<std::uint8_t> d{std::istreambuf_iterator<char>(in), {}};
  bmp.actualSize = d.size();
  if (d.size() < 54) {
    bmp.error = "shorter than the BMP headers";
    return bmp;
  }
  bmp.magic = static_cast<std::uint16_t>(le(d, 0, 2));
  bmp.fileSize = le(d, 2, 4);
  bmp.dataOffset = le(d, 10, 4);
  bmp.headerSize = le(d, 14, 4);
  bmp.width = static_cast<std::int32_t>(le(d, 18, 4));
  bmp.height = static_cast<std::int32_t>(le(d, 22, 4));
  bmp.planes = static_cast<std::uint16_t>(le(d, 26, 2));
  bmp.bitsPerPixel = static_cast<std::uint16_t>(le(d, 28, 2));
  bmp.compression = le(d, 30, 4);
  bmp.coloursUsed = le(d, 46, 4);
  if (bmp.bitsPerPixel != 8 || bmp.compression != 0 || bmp.width <= 0 || bmp.height == 0) {
    bmp.error = "not an uncompressed 8-bit picture";
    return bmp;
  }
  const std::size_t colours = bmp.coloursUsed == 0 ? 256 : bmp.coloursUsed;
  const std::size_t table = 14 + bmp.headerSize;
  const std::size_t stride = (static_cast<std::size_t>(bmp.width) + 3) / 4 * 4;
  const std::size_t rows = static_cast<std::size_t>(bmp.h());
  if (colours > 256 || table + 4 * colours > bmp.dataOffset || bmp.dataOffset + stride * rows > d.size()) {
    bmp.error = "colour table or pixel rows out of the file";
    return bmp;
  }
  for (std::size_t i = 0; i < colours; ++i) {
    const std::size_t e = table + 4 * i;
    bmp.palette.push_back({d[e + 2], d[e + 1], d[e]});
  }
  bmp.palette.resize(256);
  bmp.index.resize(static_cast<std::size_t>(bmp.width) * rows);
  for (std::size_t y = 0; y < rows; ++y) {
    const std::size_t stored = bmp.height > 0 ? rows - 1 - y : y;  // bottom-up unless negative
    for (std::size_t x = 0; x < static_cast<std::size_t>(bmp.width); ++x)
      bmp.index[y * static_cast<std::size_t>(bmp.width) + x] = d[bmp.dataOffset + stored * stride + x];
  }
  bmp.ok = true;
  return bmp;
}

const Bmp& picture(const std::string& name) {
  static std::map<std::string, Bmp> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, readBmp(std::string(VORLIX_ASSET_DIR) + "/" + name + ".bmp")).first;
  return it->second;
}

constexpr int kTile = 40;

struct Rect {
  int x, y, w, h;
};

Rect tileOf(int code) { return {code % 10 * kTile, code / 10 * kTile, kTile, kTile}; }
Rect rowOf(int row) { return {0, row * kTile, 8 * kTile, kTile}; }

Rgb meanOf(const Bmp& p, Rect r) {
  double s[3] = {0, 0, 0};
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      const Rgb c = p.rgb(x, y);
      s[0] += c.r, s[1] += c.g, s[2] += c.b;
    }
  const double n = r.w * r.h;
  return {static_cast<int>(std::lround(s[0] / n)), static_cast<int>(std::lround(s[1] / n)),
          static_cast<int>(std::lround(s[2] / n))};
}

// Median of each channel: the tone that most of a region shows, undisturbed
// by glyphs, specks and highlights.
Rgb medianOf(const Bmp& p, Rect r) {
  std::array<std::vector<int>, 3> ch;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      const Rgb c = p.rgb(x, y);
      ch[0].push_back(c.r), ch[1].push_back(c.g), ch[2].push_back(c.b);
    }
  std::array<int, 3> m{};
  for (int i = 0; i < 3; ++i) {
    auto mid = ch[i].begin() + static_cast<std::ptrdiff_t>(ch[i].size() / 2);
    std::nth_element(ch[i].begin(), mid, ch[i].end());
    m[static_cast<std::size_t>(i)] = *mid;
  }
  return {m[0], m[1], m[2]};
}

// Number of pixels whose colours differ by more than a small step between
// two same-sized regions.
int differingPixels(const Bmp& p, Rect a, Rect b) {
  int n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      if (distance(p.rgb(a.x + x, a.y + y), p.rgb(b.x + x, b.y + y)) > 24.0) ++n;
  return n;
}

bool sameIndices(const Bmp& p, Rect a, Rect b) {
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      if (p.at(a.x + x, a.y + y) != p.at(b.x + x, b.y + y)) return false;
  return true;
}

// Test names of the parameterised cases: the label of the case.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
  if constexpr (requires { param.param.label; })
    return param.param.label;
  else
    return param.param.name;
}

// Failure messages name a case by its label rather than dumping its bytes.
template <class Case>
  requires requires(const Case& c) { c.label; } || requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << caseName(::testing::TestParamInfo<Case>(c, 0));
}

// ------------------------------------------------------------------ format

struct FormatCase {
  const char* name;
  int width, height;
};

const FormatCase kFormats[] = {
    {"typ0", 321, 201}, {"typ1", 322, 201}, {"typ2", 321, 201},
    {"typ3", 321, 201}, {"titl", 340, 360}, {"icon", 32, 32},
};

class PictureFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PictureFormat, IsAnUncompressedEightBitPictureWithItsOwnPalette) {
  const FormatCase& c = GetParam();
  const Bmp& p = picture(c.name);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.magic, 0x4D42);
  EXPECT_EQ(p.fileSize, p.actualSize);
  EXPECT_EQ(p.headerSize, 40u);
  EXPECT_EQ(p.width, c.width);
  EXPECT_EQ(p.height, c.height) << "stored bottom-up";
  EXPECT_EQ(p.planes, 1);
  EXPECT_EQ(p.bitsPerPixel, 8);
  EXPECT_EQ(p.compression, 0u) << "BI_RGB";
  EXPECT_TRUE(p.coloursUsed == 0 || p.coloursUsed == 256) << p.coloursUsed;
  EXPECT_GE(p.dataOffset, 14u + 40u + 4u * 256u);
}

TEST_P(PictureFormat, UsesManyColoursOfItsPalette) {
  const FormatCase& c = GetParam();
  const Bmp& p = picture(c.name);
  ASSERT_TRUE(p.ok) << p.error;
  std::vector<bool> used(256);
  for (auto i : p.index) used[i] = true;
  const auto n = std::count(used.begin(), used.end(), true);
  // the icon is a small tile of few colours; the drawn pictures are shaded
  EXPECT_GE(n, std::string(c.name) == "icon" ? 3 : 128) << "palette entries in use";
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureFormat, ::testing::ValuesIn(kFormats),
                         caseName<FormatCase>);

class SheetMargin : public ::testing::TestWithParam<const char*> {};

TEST_P(SheetMargin, IsWhiteRightAndBelowTheGrid) {
  const Bmp& p = picture(GetParam());
  ASSERT_TRUE(p.ok) << p.error;
  int dark = 0;
  for (int y = 0; y < p.h(); ++y)
    for (int x = 0; x < p.w(); ++x) {
      if (x < 320 && y < 200) continue;
      const Rgb px = p.rgb(x, y);
      if (std::min({px.r, px.g, px.b}) < 235) ++dark;
    }
  EXPECT_EQ(dark, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SheetMargin, ::testing::Values("typ0", "typ1", "typ2", "typ3"));

// ------------------------------------------------------------------ dominant tones

struct ToneCase {
  const char* label;
  const char* name;
  Rect region;
  Rgb expected;
  double tolerance;  // largest distance of the region's median colour
};

const ToneCase kTones[] = {
    {"typ0_row0_grey_teal", "typ0", rowOf(0), {154, 178, 174}, 30},
    {"typ0_row1_blue_stud", "typ0", rowOf(1), {106, 142, 193}, 30},
    {"typ0_row2_rose", "typ0", rowOf(2), {182, 98, 122}, 30},
    {"typ0_row3_rose_stud", "typ0", rowOf(3), {192, 106, 134}, 30},
    {"typ1_granite", "typ1", tileOf(42), {75, 75, 83}, 15},
    {"typ1_granite_round_a_ball", "typ1", {0, 0, 4, 40}, {75, 75, 83}, 25},
    {"typ2_orange_ground", "typ2", tileOf(42), {252, 180, 4}, 20},
    {"typ2_olive_left", "typ2", tileOf(46), {140, 90, 4}, 15},
    {"typ2_olive_right", "typ2", tileOf(47), {140, 90, 4}, 15},
    {"typ3_water", "typ3", tileOf(42), {60, 132, 196}, 30},
    {"titl_ground_lower_left", "titl", {0, 320, 40, 40}, {73, 67, 53}, 20},
    {"titl_ground_upper_right", "titl", {300, 80, 40, 40}, {73, 67, 53}, 20},
};

class DominantTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(DominantTone, MedianColourIsNearTheDescribedTone) {
  const ToneCase& c = GetParam();
  const Bmp& p = picture(c.name);
  ASSERT_TRUE(p.ok) << p.error;
  const Rgb m = medianOf(p, c.region);
  EXPECT_LE(distance(m, c.expected), c.tolerance) << "median " << m << ", described " << c.expected;
}

INSTANTIATE_TEST_SUITE_P(Pictures, DominantTone, ::testing::ValuesIn(kTones),
                         caseName<ToneCase>);

// Drawn colours of the title picture: the pixels that stand out most from the
// band's own ground (its median colour; the key line lies on a darker shade)
// have the described colour.
struct InkCase {
  const char* label;
  Rect band;
  Rgb expected;
  double tolerance;
};

const InkCase kInks[] = {
    {"name_letters", {0, 0, 340, 70}, {180, 254, 157}, 30},
    {"small_text", {40, 343, 260, 14}, {118, 116, 47}, 30},
};

class TitleInk : public ::testing::TestWithParam<InkCase> {};

TEST_P(TitleInk, StrongestInkHasTheDescribedColour) {
  const InkCase& c = GetParam();
  const Bmp& p = picture("titl");
  ASSERT_TRUE(p.ok) << p.error;
  const Rgb ground = medianOf(p, c.band);
  std::vector<std::pair<double, Rgb>> ink;
  for (int y = c.band.y; y < c.band.y + c.band.h; ++y)
    for (int x = c.band.x; x < c.band.x + c.band.w; ++x) ink.push_back({distance(p.rgb(x, y), ground), p.rgb(x, y)});
  std::sort(ink.begin(), ink.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // the 40 strongest pixels: the cores of the strokes
  ASSERT_GE(ink.size(), 40u);
  double s[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 40; ++i) s[0] += ink[i].second.r, s[1] += ink[i].second.g, s[2] += ink[i].second.b;
  const Rgb m{static_cast<int>(s[0] / 40), static_cast<int>(s[1] / 40), static_cast<int>(s[2] / 40)};
  EXPECT_LE(distance(m, c.expected), c.tolerance) << "ink " << m << ", described " << c.expected;
  EXPECT_GT(ink[39].first, 40.0) << "the strokes stand out from the ground";
}

INSTANTIATE_TEST_SUITE_P(Pictures, TitleInk, ::testing::ValuesIn(kInks),
                         caseName<InkCase>);

// The front ends lay their own line over the frame's bottom 19 rows (from row 340): the title's line
// of small text and the shade under it lie wholly in those rows, so nothing of them shows above it.
TEST(TitleKeyLine, NothingOfItShowsAboveTheFrontEndsLine) {
  const Bmp& p = picture("titl");
  ASSERT_TRUE(p.ok) << p.error;
  const Rgb above = meanOf(p, {30, 320, 281, 10}), next = meanOf(p, {30, 330, 281, 10});
  EXPECT_LE(distance(above, next), 10.0) << "rows 320-329 " << above << ", rows 330-339 " << next;
}

// ------------------------------------------------------------------ identical and distinct tiles

struct SameCase {
  const char* label;
  const char* name;
  std::vector<int> codes;  // all pixel-identical
};

const SameCase kSame[] = {
    {"typ0_blue_studs", "typ0", {10, 11, 12, 13, 14, 15, 16, 17}},
    {"typ0_rose_studs", "typ0", {30, 31, 32, 33, 34, 35, 36, 37}},
    {"typ2_blue_violet_flames", "typ2", {10, 11, 12, 13, 14, 15, 16, 17}},
    {"typ2_red_orange_flames", "typ2", {30, 31, 32, 33, 34, 35, 36, 37}},
    {"typ1_black_holes", "typ1", {40, 41}},
};

class IdenticalTiles : public ::testing::TestWithParam<SameCase> {};

TEST_P(IdenticalTiles, ArePixelForPixelTheSame) {
  const SameCase& c = GetParam();
  const Bmp& p = picture(c.name);
  ASSERT_TRUE(p.ok) << p.error;
  for (int code : c.codes) EXPECT_TRUE(sameIndices(p, tileOf(c.codes[0]), tileOf(code))) << "tile " << code;
}

INSTANTIATE_TEST_SUITE_P(Pictures, IdenticalTiles, ::testing::ValuesIn(kSame),
                         caseName<SameCase>);

struct DistinctCase {
  const char* label;
  const char* name;
  std::vector<int> codes;  // pairwise different
  int minPixels;           // at least this many clearly different pixels per pair
};

const DistinctCase kDistinct[] = {
    {"typ0_teal_glyphs", "typ0", {0, 1, 2, 3, 4, 5, 6, 7}, 60},
    {"typ0_rose_glyphs", "typ0", {20, 21, 22, 23, 24, 25, 26, 27}, 60},
    {"typ1_digit_balls", "typ1", {0, 1, 2, 3, 4, 5, 6, 7}, 60},
    {"typ1_greek_balls", "typ1", {20, 21, 22, 23, 24, 25, 26, 27}, 60},
    {"typ1_eyes", "typ1", {10, 11, 12, 13, 14, 15, 16, 17, 30, 31, 32, 33, 34, 35, 36, 37, 44, 45}, 40},
    {"typ2_pictures", "typ2", {0, 1, 2, 3, 4, 5, 6, 7, 20, 21, 22, 23, 24, 25, 26, 27}, 150},
    {"typ3_cyan_glyphs", "typ3", {0, 1, 2, 3, 4, 5, 6, 7}, 60},
    {"typ3_red_orange_glyphs", "typ3", {20, 21, 22, 23, 24, 25, 26, 27}, 60},
    {"typ3_blue_slices", "typ3", {10, 11, 12, 13, 14, 15, 16, 17}, 60},
    {"typ3_peach_slices", "typ3", {30, 31, 32, 33, 34, 35, 36, 37}, 60},
    {"typ0_special_row", "typ0", {40, 41, 42, 43, 44, 45, 46, 47}, 200},
};

class DistinctTiles : public ::testing::TestWithParam<DistinctCase> {};

TEST_P(DistinctTiles, DifferPairwise) {
  const DistinctCase& c = GetParam();
  const Bmp& p = picture(c.name);
  ASSERT_TRUE(p.ok) << p.error;
  for (std::size_t i = 0; i < c.codes.size(); ++i)
    for (std::size_t j = i + 1; j < c.codes.size(); ++j)
      EXPECT_GE(differingPixels(p, tileOf(c.codes[i]), tileOf(c.codes[j])), c.minPixels)
          << "tiles " << c.codes[i] << " and " << c.codes[j];
}

INSTANTIATE_TEST_SUITE_P(Pictures, DistinctTiles, ::testing::ValuesIn(kDistinct),
                         caseName<DistinctCase>);

// Tiles described as nearly alike: not the same, yet close in colour.
struct NearCase {
  const char* label;
  const char* name;
  int a, b;
};

const NearCase kNear[] = {
    {"typ2_pits", "typ2", 40, 41},
    {"typ2_olive_squares", "typ2", 46, 47},
    {"typ3_treelines", "typ3", 40, 41},
    {"typ3_sparkles", "typ3", 44, 45},
};

class NearlyAlikeTiles : public ::testing::TestWithParam<NearCase> {};

TEST_P(NearlyAlikeTiles, DifferSlightly) {
  const NearCase& c = GetParam();
  const Bmp& p = picture(c.name);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_FALSE(sameIndices(p, tileOf(c.a), tileOf(c.b)));
  EXPECT_LE(distance(meanOf(p, tileOf(c.a)), meanOf(p, tileOf(c.b))), 20.0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, NearlyAlikeTiles, ::testing::ValuesIn(kNear),
                         caseName<NearCase>);

// ------------------------------------------------------------------ holes and players

class DarkHoles : public ::testing::TestWithParam<const char*> {};

TEST_P(DarkHoles, BothHoleTilesAreDark) {
  const Bmp& p = picture(GetParam());
  ASSERT_TRUE(p.ok) << p.error;
  for (int code : {40, 41}) EXPECT_LE(luminance(meanOf(p, tileOf(code))), 60.0) << "tile " << code;
}

INSTANTIATE_TEST_SUITE_P(Pictures, DarkHoles, ::testing::Values("typ0", "typ1", "typ2", "typ3"));

TEST(DarkHoles, StoneHolesAreTintedPerPlayer) {
  const Bmp& p = picture("typ0");
  ASSERT_TRUE(p.ok) << p.error;
  const Rgb p0 = meanOf(p, tileOf(40)), p1 = meanOf(p, tileOf(41));
  EXPECT_GT(p0.g + p0.b, 2 * p0.r) << "blue-green " << p0;
  EXPECT_GT(p1.r, p1.b) << "red-brown " << p1;
  EXPECT_GT(p1.r, p1.g) << "red-brown " << p1;
}

struct PlayerCase {
  const char* label;
  const char* name;
  std::vector<int> player0, player1;
  bool ownGround;  // the tiles show no shared ground, so each has its tone outright
};

const PlayerCase kPlayers[] = {
    {"typ0_free", "typ0", {0, 1, 2, 3, 4, 5, 6, 7}, {20, 21, 22, 23, 24, 25, 26, 27}, true},
    {"typ0_locked", "typ0", {10}, {30}, true},
    {"typ0_markers", "typ0", {44}, {45}, true},
    {"typ0_slots", "typ0", {46}, {47}, true},
    {"typ1_free", "typ1", {0, 1, 2, 3, 4, 5, 6, 7}, {20, 21, 22, 23, 24, 25, 26, 27}, true},
    {"typ1_markers", "typ1", {44}, {45}, false},
    {"typ2_free", "typ2", {0, 1, 2, 3, 4, 5, 6, 7}, {20, 21, 22, 23, 24, 25, 26, 27}, false},
    {"typ2_locked", "typ2", {10}, {30}, false},
    {"typ2_markers", "typ2", {44}, {45}, false},
    {"typ3_free", "typ3", {0, 1, 2, 3, 4, 5, 6, 7}, {20, 21, 22, 23, 24, 25, 26, 27}, false},
    {"typ3_locked", "typ3", {10, 11, 12, 13, 14, 15, 16, 17}, {30, 31, 32, 33, 34, 35, 36, 37}, true},
    {"typ3_slots", "typ3", {46}, {47}, true},
};

class PlayerTones : public ::testing::TestWithParam<PlayerCase> {};

TEST_P(PlayerTones, PlayerZeroIsCoolAndPlayerOneWarm) {
  const PlayerCase& c = GetParam();
  const Bmp& p = picture(c.name);
  ASSERT_TRUE(p.ok) << p.error;
  auto blueOverRed = [&](const std::vector<int>& codes) {
    double s = 0;
    for (int code : codes) {
      const Rgb m = meanOf(p, tileOf(code));
      s += m.b - m.r;
    }
    return s / static_cast<double>(codes.size());
  };
  const double cool = blueOverRed(c.player0), warm = blueOverRed(c.player1);
  EXPECT_GE(cool - warm, 20.0) << "player 0 bluer than player 1: " << cool << " against " << warm;
  if (c.ownGround) {
    EXPECT_GT(cool, 0.0) << "player 0 more blue than red";
    EXPECT_LT(warm, 0.0) << "player 1 more red than blue";
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PlayerTones, ::testing::ValuesIn(kPlayers),
                         caseName<PlayerCase>);

// ------------------------------------------------------------------ readability

double channelLinear(int c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Relative luminance of an sRGB colour, and the contrast of two luminances.
double relLuminance(Rgb c) {
  return 0.2126 * channelLinear(c.r) + 0.7152 * channelLinear(c.g) + 0.0722 * channelLinear(c.b);
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct LockedCase {
  const char* name;
  double minDistance;
};

class LockedBlocks : public ::testing::TestWithParam<LockedCase> {};

// A locked block must say whose it is at a glance: the mean colours of the two players' locked
// tiles lie far apart on every sheet.
TEST_P(LockedBlocks, EachPlayersLockedTilesHaveTheirOwnColour) {
  const Bmp& p = picture(GetParam().name);
  ASSERT_TRUE(p.ok) << p.error;
  const Rgb p0 = meanOf(p, rowOf(1)), p1 = meanOf(p, rowOf(3));
  EXPECT_GE(distance(p0, p1), GetParam().minDistance) << "player 0 " << p0 << ", player 1 " << p1;
}

INSTANTIATE_TEST_SUITE_P(Pictures, LockedBlocks,
                         ::testing::Values(LockedCase{"typ0", 40}, LockedCase{"typ1", 40}, LockedCase{"typ2", 40},
                                           LockedCase{"typ3", 40}),
                         caseName<LockedCase>);

// The tile of the overview: 40 x 40 shrunk to 20 x 20, each kept pixel ANDed with the three
// dropped ones that fall on it.
Rgb meanAndShrunk(const Bmp& p, Rect r) {
  double s[3] = {0, 0, 0};
  for (int y = 0; y < r.h; y += 2)
    for (int x = 0; x < r.w; x += 2) {
      int v[3] = {255, 255, 255};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const Rgb c = p.rgb(r.x + x + dx, r.y + y + dy);
          v[0] &= c.r, v[1] &= c.g, v[2] &= c.b;
        }
      s[0] += v[0], s[1] += v[1], s[2] += v[2];
    }
  const double n = r.w * r.h / 4.0;
  return {static_cast<int>(std::lround(s[0] / n)), static_cast<int>(std::lround(s[1] / n)),
          static_cast<int>(std::lround(s[2] / n))};
}

TEST(GoalAndWall, StandApartByThreeToOneAlsoInTheOverview) {
  const Bmp& p = picture("typ0");
  ASSERT_TRUE(p.ok) << p.error;
  const Rgb goal = meanOf(p, tileOf(44)), wall = meanOf(p, tileOf(10));
  EXPECT_GE(contrast(relLuminance(goal), relLuminance(wall)), 3.0) << "goal " << goal << ", wall " << wall;
  const Rgb goalHalf = meanAndShrunk(p, tileOf(44)), wallHalf = meanAndShrunk(p, tileOf(10));
  EXPECT_GE(contrast(relLuminance(goalHalf), relLuminance(wallHalf)), 3.0)
      << "half size: goal " << goalHalf << ", wall " << wallHalf;
}

// The bonus sheet's row 0 shows the glyphs of sheet 0's row 0 in place: the black pixels of a
// stone tile (one pixel in from their edge) are the glyph on the water tile, the pixels over
// four pixels away from them its open water, and the pixels three down and three right of the
// glyph, clear of it, its drop shadow.
TEST(BonusGlyphs, StandFourAndAHalfToOneAgainstTheirWaterOverADarkShadow) {
  const Bmp& stone = picture("typ0");
  const Bmp& water = picture("typ3");
  ASSERT_TRUE(stone.ok && water.ok);
  for (int code = 0; code < 8; ++code) {
    const Rect t = tileOf(code);
    auto ink = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= kTile || y >= kTile) return false;
      const Rgb c = stone.rgb(t.x + x, t.y + y);
      return c.r + c.g + c.b < 120;
    };
    auto near = [&](int x, int y, int r) {
      for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
          if (ink(x + i, y + j)) return true;
      return false;
    };
    auto inside = [&](int x, int y) {
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
          if (x + i >= 0 && y + j >= 0 && x + i < kTile && y + j < kTile && !ink(x + i, y + j)) return false;
      return true;
    };
    double glyph[3] = {0, 0, 0};
    int glyphCount = 0;
    std::vector<double> ground, shadow;
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kTile; ++x) {
        const Rgb c = water.rgb(t.x + x, t.y + y);
        if (x + 3 < kTile && y + 3 < kTile && ink(x, y) && !near(x + 3, y + 3, 1))
          shadow.push_back(relLuminance(water.rgb(t.x + x + 3, t.y + y + 3)));
        if (inside(x, y)) {
          glyph[0] += c.r, glyph[1] += c.g, glyph[2] += c.b;
          ++glyphCount;
        } else if (!near(x, y, 4)) {
          ground.push_back(relLuminance(c));
        }
      }
    ASSERT_GT(glyphCount, 10) << "glyph " << code;
    ASSERT_GT(ground.size(), 200u) << "glyph " << code;
    const Rgb mean{static_cast<int>(glyph[0] / glyphCount), static_cast<int>(glyph[1] / glyphCount),
                   static_cast<int>(glyph[2] / glyphCount)};
    std::nth_element(ground.begin(), ground.begin() + static_cast<std::ptrdiff_t>(ground.size() / 2), ground.end());
    const double waterLum = ground[ground.size() / 2];
    EXPECT_GE(contrast(relLuminance(mean), waterLum), 4.5) << "glyph " << code << " " << mean;
    ASSERT_GT(shadow.size(), 10u) << "glyph " << code;
    std::nth_element(shadow.begin(), shadow.begin() + static_cast<std::ptrdiff_t>(shadow.size() / 2), shadow.end());
    // dark: no lighter than a grey of about (40, 40, 40); a mid-blue shadow lies well above
    EXPECT_LE(shadow[shadow.size() / 2], 0.02) << "the shadow of glyph " << code << " is not dark";
  }
}

// ------------------------------------------------------------------ icon

TEST(Icon, TheWindowIconIsTheLauncherTileWithIndexZeroAsTheKeyAroundIt) {
  const Bmp& p = picture("icon");
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.rgb(0, 0).r, 255);
  EXPECT_EQ(p.rgb(0, 0).g, 0);
  EXPECT_EQ(p.rgb(0, 0).b, 255);
  // The launcher tile leaves a margin of two pixels and rounds its corners: all of that is the key.
  for (int i = 0; i < 32; ++i)
    for (int edge : {0, 1, 30, 31}) {
      EXPECT_EQ(p.at(i, edge), 0) << i << "," << edge;
      EXPECT_EQ(p.at(edge, i), 0) << edge << "," << i;
    }
  EXPECT_EQ(p.at(2, 2), 0) << "a rounded corner";
  // The tile's green above the halo (the gradient's top, 50 152 108), the dark robe (8 30 24) in
  // the middle of the figure, and a white halo.
  EXPECT_LE(distance(p.rgb(16, 3), Rgb{50, 152, 108}), 12.0);
  EXPECT_LE(distance(p.rgb(16, 20), Rgb{8, 30, 24}), 12.0);
  int white = 0, key = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const Rgb c = p.rgb(x, y);
      white += c.r > 200 && c.g > 200 && c.b > 200;
      key += p.at(x, y) == 0;
    }
  EXPECT_GE(white, 3) << "the halo";
  // The margin is 32^2 - 28^2 = 240 pixels; the rounded corners add a few.
  EXPECT_GT(key, 240) << "the rounded corners";
  EXPECT_LT(key, 300) << "the key only around the tile";
  for (int i = 1; i < 256; ++i) {
    const Rgb c = p.palette[static_cast<std::size_t>(i)];
    EXPECT_FALSE(c.r == 255 && c.g == 0 && c.b == 255) << "key colour only at index 0, also at " << i;
  }
}

}  // namespace
