// Reading the stored 8-bit pictures and writing composed frames as 24-bit BMP files.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "surface.h"

namespace vorlix {

struct IndexedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint8_t> indices;   // row-major, top row first
};

// Decodes an uncompressed 8-bit palette BMP; nullopt for anything else or a damaged file, with the
// reason in *why when given.
std::optional<IndexedPicture> DecodeBmp8(std::span<const uint8_t> bytes, std::string* why = nullptr);
Surface ToSurface(const IndexedPicture& picture);

// An uncompressed 24-bit BMP of the surface.
std::vector<uint8_t> EncodeBmp24(const Surface& surface);
bool WriteBmp24(const Surface& surface, const std::string& path);

}  // namespace vorlix
