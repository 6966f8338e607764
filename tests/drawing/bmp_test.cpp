// BMP: the stored pictures decode with their sizes; frames are written and read back.
#include <gtest/gtest.h>

#include "assets.h"
#include "bmp.h"

namespace vorlix {
namespace {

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
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<uint32_t>(0x102030 * (i + 1)) & 0xFFFFFF;
  const auto bytes = EncodeBmp24(s);
  ASSERT_EQ(bytes.size(), 54u + 16u * 3u);  // rows padded to four bytes
  EXPECT_EQ(bytes[28], 24);
  // Bottom-up rows in blue, green, red order.
  const size_t topRowAt = 54 + 16 * 2;
  EXPECT_EQ(bytes[topRowAt], BlueOf(s.At(0, 0)));
  EXPECT_EQ(bytes[topRowAt + 2], RedOf(s.At(0, 0)));
}

TEST(Bmp, DamagedOrOtherFilesAreRefused) {
  auto bytes = std::vector<uint8_t>(AssetBytes(Asset::Typ0).begin(), AssetBytes(Asset::Typ0).end());
  EXPECT_FALSE(DecodeBmp8(std::span(bytes).first(100)).has_value());
  auto other = bytes;
  other[28] = 24;
  EXPECT_FALSE(DecodeBmp8(other).has_value());
  other = bytes;
  other[30] = 1;  // run-length compressed
  EXPECT_FALSE(DecodeBmp8(other).has_value());
}

}  // namespace
}  // namespace vorlix
