// An in-memory picture: width x height pixels of 0x00RRGGBB, row-major.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlix {

// Each channel must be 0..255; a larger value spills into the next channel's bits, so Rgb(0, 0,
// 256) comes out as green 1, blue 0.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
constexpr uint32_t RedOf(uint32_t c) { return (c >> 16) & 0xFF; }
constexpr uint32_t GreenOf(uint32_t c) { return (c >> 8) & 0xFF; }
constexpr uint32_t BlueOf(uint32_t c) { return c & 0xFF; }

// Code here indexes pixels as y * width + x, so pixels must hold exactly width * height entries
// whenever the fields are set directly.
struct Surface {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  Surface() = default;
  // The pixel count is multiplied in size_t, so large sizes do not overflow int32.
  Surface(int32_t w, int32_t h, uint32_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

  bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // No bounds check: callers test Contains first, as Print does.
  uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  uint32_t* Row(int32_t y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
  const uint32_t* Row(int32_t y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
  // Keeps the size; only the colours change.
  void Fill(uint32_t colour) { pixels.assign(pixels.size(), colour); }
};

}  // namespace vorlix
