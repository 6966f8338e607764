// Glyph rasterising for labels and printing; the one place of the core that uses SDL2_ttf.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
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
  // The font files' bytes must outlive the renderer.
  TextRenderer(std::span<const uint8_t> regular, std::span<const uint8_t> bold);
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Anti-aliased coverage for labels, or hard-edged (0 or 255) for printing, so that printing
  // the same text twice at the same place changes nothing.
  TextMask Render(FontSpec font, const std::string& text, bool antialiased);

 private:
  void* OpenFont(FontSpec font);

  std::span<const uint8_t> regular_;
  std::span<const uint8_t> bold_;
  std::map<FontSpec, void*> fonts_;
};

}  // namespace vorlix
