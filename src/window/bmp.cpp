// BMP decoding and encoding, little-endian fields read byte by byte.
#include "bmp.h"

#include <fstream>

namespace vorlix {
namespace {

// Reads four bytes as a little-endian value, least significant byte first. The caller must keep at
// + 3 within the span.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(std::span<const uint8_t> b, size_t at) {
  // Both bytes are promoted to int before the shift, so the high byte is not lost.
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// Writes the least significant byte first, matching U32's order. out must already hold at + 4
// bytes.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Accepts only uncompressed 8-bit indexed pictures. Each rejection writes its reason to *why when
// why is not null.
std::optional<IndexedPicture> DecodeBmp8(std::span<const uint8_t> b, std::string* why) {
  const auto refuse = [why](const char* reason) -> std::optional<IndexedPicture> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (b.size() < 54) return refuse("shorter than a BMP header");
  if (b[0] != 'B' || b[1] != 'M') return refuse("no BMP signature");
  // All of these fixed offsets lie below 54, so the size check above keeps every read in bounds.
  const uint32_t dataOffset = U32(b, 10);
  const uint32_t headerSize = U32(b, 14);
  const auto width = static_cast<int32_t>(U32(b, 18));
  const auto rawHeight = static_cast<int32_t>(U32(b, 22));
  if (headerSize < 40) return refuse("unknown header size");
  if (U16(b, 28) != 8) return refuse("not 8 bits per pixel");
  if (U32(b, 30) != 0) return refuse("compressed");
  // The bounds keep every size product below 2^25, far from any overflow.
  if (width <= 0 || width > 4096) return refuse("width outside 1..4096");
  if (rawHeight == 0 || rawHeight < -4096 || rawHeight > 4096) return refuse("height outside 1..4096");
  // A positive height stores the rows bottom-up, a negative one top-down.
  const bool bottomUp = rawHeight > 0;
  const int32_t height = bottomUp ? rawHeight : -rawHeight;
  // 0 stands for the full 256 colours of 8 bits; more than that cannot be indexed.
  uint32_t colours = U32(b, 46);
  if (colours > 256) return refuse("palette of more than 256 colours");
  if (colours == 0) colours = 256;
  // The palette follows the 14-byte file header and an info header of headerSize bytes, at 4 bytes
  // per colour. With headerSize 40 and 256 colours, it spans bytes 54 to 1078.
  const uint64_t paletteAt = 14 + uint64_t{headerSize};
  const uint64_t paletteEnd = paletteAt + 4 * uint64_t{colours};
  // Each row is padded to a multiple of 4 bytes: a width of 5 takes 8, a width of 8 takes 8.
  const size_t stride = (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3);
  if (paletteEnd > b.size()) return refuse("palette cut short");
  if (dataOffset < paletteEnd) return refuse("pixels overlap the header or palette");
  // The sum is taken in 64 bits, so a large dataOffset cannot wrap around and pass the check.
  if (uint64_t{dataOffset} + stride * static_cast<uint64_t>(height) > b.size()) return refuse("pixels cut short");
  IndexedPicture pic;
  pic.width = width;
  pic.height = height;
  // The palette always gets 256 entries, so any index byte 0..255 is valid. Colours beyond the
  // declared count stay 0.
  pic.palette.assign(256, 0);
  for (uint32_t i = 0; i < colours; ++i) {
    const size_t at = static_cast<size_t>(paletteAt) + 4 * i;
    // Each palette entry is stored blue, green, red, followed by an unused byte.
    pic.palette[i] = Rgb(b[at + 2], b[at + 1], b[at]);
  }
  pic.indices.resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    // For a bottom-up picture of height 3, output row 0 reads stored row 2.
    const size_t srcRow = dataOffset + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
    for (int32_t x = 0; x < width; ++x) pic.indices[static_cast<size_t>(y) * width + x] = b[srcRow + x];
  }
  return pic;
}

// Expects indices to hold width * height entries and palette to hold 256, as DecodeBmp8 produces.
Surface ToSurface(const IndexedPicture& picture) {
  Surface s(picture.width, picture.height);
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = picture.palette[picture.indices[i]];
  return s;
}

std::vector<uint8_t> EncodeBmp24(const Surface& s) {
  // Three bytes per pixel, padded to a multiple of 4: a width of 5 gives 15 bytes, padded to 16.
  // The padding stays zero from the vector's initial fill.
  const size_t stride = (static_cast<size_t>(s.width) * 3 + 3) & ~static_cast<size_t>(3);
  const size_t dataSize = stride * s.height;
  std::vector<uint8_t> out(54 + dataSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<uint32_t>(out.size()));
  Put32(out, 10, 54);
  Put32(out, 14, 40);
  Put32(out, 18, static_cast<uint32_t>(s.width));
  Put32(out, 22, static_cast<uint32_t>(s.height));
  Put16(out, 26, 1);
  Put16(out, 28, 24);
  Put32(out, 34, static_cast<uint32_t>(dataSize));
  Put32(out, 38, 3780);  // 96 dots per inch
  Put32(out, 42, 3780);
  for (int32_t y = 0; y < s.height; ++y) {
    // y = 0 lands in the last stored row, mirroring the decoder's bottom-up read.
    uint8_t* row = out.data() + 54 + stride * static_cast<size_t>(s.height - 1 - y);
    for (int32_t x = 0; x < s.width; ++x) {
      const uint32_t c = s.At(x, y);
      row[3 * x] = static_cast<uint8_t>(BlueOf(c));
      row[3 * x + 1] = static_cast<uint8_t>(GreenOf(c));
      row[3 * x + 2] = static_cast<uint8_t>(RedOf(c));
    }
  }
  return out;
}

bool WriteBmp24(const Surface& surface, const std::string& path) {
  const auto bytes = EncodeBmp24(surface);
  std::ofstream file(path, std::ios::binary);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Succeeds only if the file opened and the stream is still good after writing and flushing. A
  // failed write leaves the stream failed, so this returns false.
  return static_cast<bool>(file.flush());
}

}  // namespace vorlix
