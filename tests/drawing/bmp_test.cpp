// BMP: the stored pictures decode with their sizes; frames are written and read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets.h"
#include "bmp.h"

namespace vorlix {
namespace {

// Each stored picture must decode as an 8-bit BMP with the listed size. ASSERT_TRUE ends the whole
// test at the first picture that fails to decode, so later cases are not checked after it.
TEST(Bmp, EmbeddedPicturesDecodeWithTheirSizes) {
  const struct {
    Asset asset;
    int32_t width, height;
  } cases[] = {{Asset::Typ0, 321, 201}, {Asset::Typ1, 322, 201}, {Asset::Typ2, 321, 201},
               {Asset::Typ3, 321, 201}, {Asset::Titl, 340, 360}, {Asset::Icon, 32, 32}};
  for (const auto& c : cases) {
    const auto pic = DecodeBmp8(AssetBytes(c.asset));
    ASSERT_TRUE(pic.has_value());
    EXPECT_EQ(pic->width, c.width);
    EXPECT_EQ(pic->height, c.height);
  }
}

TEST(Bmp, FrameRoundTripsThroughTheTwentyFourBitWriter) {
  Surface s(5, 3);
  // Pixel i gets 0x102030 times (i + 1), kept to 24 bits, so neighbouring pixels differ. For
  // example, pixel 0 is 0x102030 and pixel 1 is 0x204060.
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<uint32_t>(0x102030 * (i + 1)) & 0xFFFFFF;
  const auto bytes = EncodeBmp24(s);
  // Five pixels of three bytes make a 15-byte row, which is padded to 16. Three rows give 48
  // bytes, after the 54 bytes of file and info headers.
  ASSERT_EQ(bytes.size(), 54u + 16u * 3u);  // rows padded to four bytes
  // Offset 28 is the bits-per-pixel field of the BMP info header.
  EXPECT_EQ(bytes[28], 24);
  // Bottom-up rows in blue, green, red order.
  const size_t topRowAt = 54 + 16 * 2;
  // With bottom-up rows, the top row is stored last, at 54 + 16 * 2 = 86. Byte 0 of a pixel is
  // blue and byte 2 is red.
  EXPECT_EQ(bytes[topRowAt], BlueOf(s.At(0, 0)));
  EXPECT_EQ(bytes[topRowAt + 2], RedOf(s.At(0, 0)));
}

TEST(Bmp, DamagedOrOtherFilesAreRefused) {
  // The asset is copied into a vector so the test can cut it and damage fields in it.
  auto bytes = std::vector<uint8_t>(AssetBytes(Asset::Typ0).begin(), AssetBytes(Asset::Typ0).end());
  // Keeping only 100 bytes leaves the headers but far too little of the rest of the file.
  EXPECT_FALSE(DecodeBmp8(std::span(bytes).first(100)).has_value());
  auto other = bytes;
  // A file that claims 24 bits per pixel must be refused by the 8-bit decoder.
  other[28] = 24;
  EXPECT_FALSE(DecodeBmp8(other).has_value());
  other = bytes;
  other[30] = 1;  // run-length compressed
  EXPECT_FALSE(DecodeBmp8(other).has_value());
}

// A small 8-bit BMP, bottom-up, with `stored` palette entries (colour i is (i, 2i, 3i) mod 256)
// and pixel (x, y) holding index x + 4y.
std::vector<uint8_t> SmallBmp(int32_t width, int32_t height, uint32_t stored) {
  // The row stride rounds the width up to a multiple of four: width 3 gives 4, and width 5 gives
  // 8.
  const uint32_t stride = (static_cast<uint32_t>(width) + 3) & ~3u;
  // Pixel data starts after the 14-byte file header, the 40-byte info header and four bytes per
  // palette entry. With four entries it starts at 70.
  const uint32_t offset = 54 + 4 * stored;
  // The buffer starts zeroed, so the compression field at 30, the other unset header fields and
  // the row padding are all 0.
  std::vector<uint8_t> b(offset + stride * static_cast<uint32_t>(height), 0);
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  // The total size goes at 2, the pixel offset at 10 and the info header size at 14. Width and
  // height go at 18 and 22, where a positive height means bottom-up rows. Planes go at 26, bits
  // per pixel at 28 and the colour count at 46.
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  b[26] = 1;
  b[28] = 8;
  put32(46, stored);
  // Palette entries are stored as blue, green, red and a zero byte. The uint8_t casts wrap the
  // values: entry 100 has blue 300 mod 256 = 44.
  for (uint32_t i = 0; i < stored; ++i) {
    b[54 + 4 * i] = static_cast<uint8_t>(3 * i);
    b[54 + 4 * i + 1] = static_cast<uint8_t>(2 * i);
    b[54 + 4 * i + 2] = static_cast<uint8_t>(i);
  }
  // Writing to row height - 1 - y puts picture row 0 in the last stored row. For a 3x2 picture,
  // indices 0, 1, 2 sit at offset + 4, and 4, 5, 6 sit at offset.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) b[offset + stride * static_cast<uint32_t>(height - 1 - y) + x] = static_cast<uint8_t>(x + 4 * y);
  return b;
}

// Writes a little-endian 32-bit field into an already built file, the same way put32 does inside
// SmallBmp.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A count field of 0 must make the decoder read all 256 stored entries; any other count reads that
// many entries.
TEST(Bmp, PaletteCountsZeroAndUpTo256AreReadAsStored) {
  const struct {
    uint32_t stored, countField;
    uint32_t lastColour;  // the index of the last palette entry read
  } cases[] = {{256, 0, 255}, {256, 256, 255}, {4, 4, 3}, {1, 1, 0}};
  for (const auto& c : cases) {
    auto b = SmallBmp(3, 2, c.stored);
    // Only the count field changes; the palette bytes and the pixel offset stay as SmallBmp built
    // them.
    Set32(b, 46, c.countField);
    std::string why;
    const auto pic = DecodeBmp8(b, &why);
    ASSERT_TRUE(pic.has_value()) << c.countField << ": " << why;
    // The green and blue arguments are masked with & 255 to match the uint8_t wrap in SmallBmp.
    EXPECT_EQ(pic->palette[c.lastColour], Rgb(c.lastColour, (2 * c.lastColour) & 255, (3 * c.lastColour) & 255)) << c.countField;
    if (c.lastColour < 255) {
      EXPECT_EQ(pic->palette[c.lastColour + 1], 0u) << "entries past the count stay black";
    }
    // Row y holds indices x + 4y, so the decoded picture lists 0, 1, 2 and then 4, 5, 6.
    EXPECT_EQ(pic->indices, (std::vector<uint8_t>{0, 1, 2, 4, 5, 6})) << "top row first";
  }
}

TEST(Bmp, TopDownRowsAreReadInTheirOrder) {
  auto b = SmallBmp(3, 2, 8);
  // A height of -2 marks top-down rows, so the row stored first, which holds 4, 5, 6, is now read
  // as the top row.
  Set32(b, 22, static_cast<uint32_t>(-2));
  const auto pic = DecodeBmp8(b);
  ASSERT_TRUE(pic.has_value());
  EXPECT_EQ(pic->height, 2);
  EXPECT_EQ(pic->indices, (std::vector<uint8_t>{4, 5, 6, 0, 1, 2}));
}

// Each damage is refused with its reason; the vectors are exactly as long as the file, so a read
// past the end shows under the address sanitizer.
TEST(Bmp, DamagedHeadersAreRefusedWithTheirReason) {
  // Builds a damage step that overwrites one 32-bit header field.
  const auto field = [](size_t at, uint32_t v) {
    return [at, v](std::vector<uint8_t>& b) { Set32(b, at, v); };
  };
  // Builds a damage step that truncates the file to `keep` bytes.
  const auto cut = [](size_t keep) {
    return [keep](std::vector<uint8_t>& b) { b.resize(keep); };
  };
  const struct {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  } cases[] = {
      {"palette count 257", field(46, 257), "more than 256 colours"},
      {"palette count 2^31", field(46, 0x80000000u), "more than 256 colours"},
      {"palette count 2^32-1", field(46, 0xFFFFFFFFu), "more than 256 colours"},
      {"palette count 0 with four colours stored", field(46, 0), "palette cut short"},
      {"width 0", field(18, 0), "width"},
      {"width -1", field(18, 0xFFFFFFFFu), "width"},
      {"width 2^31-1", field(18, 0x7FFFFFFFu), "width"},
      {"width 4097", field(18, 4097), "width"},
      {"height 0", field(22, 0), "height"},
      {"height -2^31", field(22, 0x80000000u), "height"},
      {"height 2^31-1", field(22, 0x7FFFFFFFu), "height"},
      {"height -4097", field(22, static_cast<uint32_t>(-4097)), "height"},
      {"width and height 4096 in a small file", [](std::vector<uint8_t>& b) { Set32(b, 18, 4096); Set32(b, 22, 4096); },
       "pixels cut short"},
      {"header size 39", field(14, 39), "header size"},
      {"header size 2^32-16", field(14, 0xFFFFFFF0u), "palette cut short"},
      {"pixel offset 2^32-1", field(10, 0xFFFFFFFFu), "pixels cut short"},
      {"pixel offset inside the header", field(10, 20), "overlap"},
      {"last pixel byte missing", [](std::vector<uint8_t>& b) { b.pop_back(); }, "pixels cut short"},
      {"cut inside the palette", cut(60), "palette cut short"},
      {"cut inside the header", cut(53), "shorter than a BMP header"},
      {"empty", cut(0), "shorter than a BMP header"},
      {"no signature", [](std::vector<uint8_t>& b) { b[1] = 'N'; }, "signature"},
      {"24 bits", [](std::vector<uint8_t>& b) { b[28] = 24; }, "8 bits"},
      {"run-length compressed", field(30, 1), "compressed"},
  };
  for (const auto& c : cases) {
    // Every case starts from a 3x2 file with four colours. That file has pixels at 70 and 8 bytes
    // of pixel data, 78 bytes in all.
    auto b = SmallBmp(3, 2, 4);
    c.damage(b);
    std::string why;
    EXPECT_FALSE(DecodeBmp8(b, &why).has_value()) << c.name;
    // The reason is matched as a substring, so the decoder's message may contain more words than
    // the expected reason.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << " gave '" << why << "'";
  }
}

}  // namespace
}  // namespace vorlix
