// Text for labels and printing, composed from the glyphs baked into assets/glyphs.bin.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorlix {

// A font by its em in pixels and its weight.
struct FontSpec {
  int32_t pixels = 13;
  bool bold = false;
  auto operator<=>(const FontSpec&) const = default;
};

// Coverage of rendered text: 0 (ground) to 255 (glyph), width x height, row-major.
struct TextMask {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> coverage;
};

class TextRenderer {
 public:
  // Reads the baked glyphs (see tools/glyphs); throws std::runtime_error when they are damaged.
  explicit TextRenderer(std::span<const uint8_t> glyphs);

  // Anti-aliased coverage for labels, or hard-edged (0 or 255) for printing, so that printing
  // the same text twice at the same place changes nothing. Throws for a font that was not baked.
  TextMask Render(FontSpec font, const std::string& text, bool antialiased) const;

  // Characters 32..126 have their own glyphs; every other byte shows the missing-glyph box.
  static constexpr int kFirstChar = 32;
  static constexpr int kGlyphCount = 96;

 private:
  struct Image {
    int32_t left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> pixels;  // width x rows coverage; 0 or 1 for the hard-edged image
  };
  struct Glyph {
    int32_t advance = 0;  // 1/64 pixel
    int32_t boxLeft = 0, boxTop = 0, boxWidth = 0, boxRows = 0;
    Image smooth, hard;
  };
  // What each pair of neighbours adds: to the first advance, and to the second glyph's offset
  // and advance, in 1/64 pixel.
  struct Kern {
    int16_t first = 0, second = 0;
  };
  struct Face {
    FontSpec fontSpec;
    int32_t ascent = 0, height = 0;
    std::array<Glyph, kGlyphCount> glyphs;
    std::vector<Kern> kerning;  // (kGlyphCount - 1)^2, by the two printable characters
  };

  const Face& FaceOf(FontSpec font) const;

  std::vector<Face> faces_;
};

}  // namespace vorlix
