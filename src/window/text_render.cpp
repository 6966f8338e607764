// Lays out and composes text from the baked glyphs: the pen advances by each glyph's advance
// plus the kerning of its neighbours, the mask is sized by the glyphs' boxes and the pen's end,
// and overlapping glyph images are OR-ed together.
#include <algorithm>
#include <stdexcept>

#include "text.h"

namespace vorlix {
namespace {

constexpr int32_t kPrintable = TextRenderer::kGlyphCount - 1;

// Whole pixels below a 1/64-pixel position, rounding towards minus infinity.
int32_t FloorPixel(int32_t v) { return (v & -64) / 64; }

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint32_t U8() {
    Need(1);
    return bytes_[at_++];
  }
  uint32_t U16() {
    const uint32_t lo = U8();
    return lo | (U8() << 8);
  }
  int32_t I16() { return static_cast<int16_t>(static_cast<uint16_t>(U16())); }
  int32_t I32() {
    const uint32_t lo = U16();
    return static_cast<int32_t>(lo | (U16() << 16));
  }
  std::span<const uint8_t> Bytes(size_t n) {
    Need(n);
    const auto out = bytes_.subspan(at_, n);
    at_ += n;
    return out;
  }

 private:
  void Need(size_t n) const {
    if (bytes_.size() - at_ < n) throw std::runtime_error("the baked glyphs are cut short");
  }
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

}  // namespace

TextRenderer::TextRenderer(std::span<const uint8_t> glyphs) {
  Reader in(glyphs);
  const auto magic = in.Bytes(8);
  if (std::string(magic.begin(), magic.end()) != "VXGLYPH1") throw std::runtime_error("not a baked glyph file");
  in.Bytes(in.U16());  // the versions of the libraries that baked them
  const uint32_t faceCount = in.U16();
  for (uint32_t f = 0; f < faceCount; ++f) {
    Face& face = faces_.emplace_back();
    face.fontSpec.pixels = static_cast<int32_t>(in.U8());
    face.fontSpec.bold = in.U8() != 0;
    face.ascent = in.I16();
    face.height = in.I16();
    if (in.U16() != kGlyphCount) throw std::runtime_error("the baked glyphs have the wrong glyph count");
    for (Glyph& g : face.glyphs) {
      g.advance = in.I32();
      g.boxLeft = in.I16();
      g.boxTop = in.I16();
      g.boxWidth = static_cast<int32_t>(in.U16());
      g.boxRows = static_cast<int32_t>(in.U16());
      for (Image* image : {&g.smooth, &g.hard}) {
        image->left = in.I16();
        image->top = in.I16();
        image->width = static_cast<int32_t>(in.U16());
        image->rows = static_cast<int32_t>(in.U16());
        const size_t w = static_cast<size_t>(image->width), rows = static_cast<size_t>(image->rows);
        image->pixels.resize(w * rows);
        if (image == &g.smooth) {
          const auto bytes = in.Bytes(w * rows);
          std::copy(bytes.begin(), bytes.end(), image->pixels.begin());
          continue;
        }
        // Hard-edged images are packed eight pixels a byte, leftmost in the high bit.
        const size_t stride = (w + 7) / 8;
        const auto bits = in.Bytes(stride * rows);
        for (size_t y = 0; y < rows; ++y)
          for (size_t x = 0; x < w; ++x) image->pixels[y * w + x] = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1;
      }
    }
    face.kerning.assign(static_cast<size_t>(kPrintable * kPrintable), Kern{});
    const uint32_t pairs = in.U16();
    for (uint32_t k = 0; k < pairs; ++k) {
      const int32_t a = static_cast<int32_t>(in.U8()) - kFirstChar, b = static_cast<int32_t>(in.U8()) - kFirstChar;
      if (a < 0 || a >= kPrintable || b < 0 || b >= kPrintable) throw std::runtime_error("a baked kerning pair is not printable");
      Kern& kern = face.kerning[static_cast<size_t>(a * kPrintable + b)];
      kern.first = static_cast<int16_t>(in.I16());
      kern.second = static_cast<int16_t>(in.I16());
    }
  }
}

const TextRenderer::Face& TextRenderer::FaceOf(FontSpec font) const {
  for (const Face& face : faces_)
    if (face.fontSpec == font) return face;
  throw std::runtime_error("no baked glyphs for " + std::to_string(font.pixels) + " px " +
                           (font.bold ? "bold" : "regular"));
}

TextMask TextRenderer::Render(FontSpec font, const std::string& text, bool antialiased) const {
  TextMask mask;
  if (text.empty()) return mask;
  const Face& face = FaceOf(font);
  const size_t n = text.size();
  std::vector<int32_t> index(n), penX(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t c = static_cast<unsigned char>(text[i]) - kFirstChar;
    index[i] = c >= 0 && c < kPrintable ? c : kPrintable;
  }
  const auto kernOf = [&](size_t i) {  // the pair of characters i and i + 1
    return index[i] < kPrintable && index[i + 1] < kPrintable
               ? face.kerning[static_cast<size_t>(index[i] * kPrintable + index[i + 1])]
               : Kern{};
  };
  // The mask spans every glyph's box and the pen's end, from the baseline's top row down at
  // least the font's height; a glyph reaching left of the pen's start or above the top moves
  // the whole line right or down.
  int32_t pen = 0, minX = 0, maxX = 0, minY = 0, maxY = face.height;
  for (size_t i = 0; i < n; ++i) {
    const Glyph& g = face.glyphs[static_cast<size_t>(index[i])];
    int32_t advance = g.advance;
    if (i > 0) {
      const int32_t second = kernOf(i - 1).second;
      penX[i] = pen + second;
      advance += second;
    } else {
      penX[i] = pen;
    }
    if (i + 1 < n) advance += kernOf(i).first;
    pen += advance;
    const int32_t x = FloorPixel(penX[i]) + g.boxLeft, y = face.ascent - g.boxTop;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x + g.boxWidth);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y + g.boxRows);
  }
  maxX = std::max(maxX, FloorPixel(pen));
  if (maxX == minX) return mask;
  mask.width = maxX - minX;
  mask.height = maxY - minY;
  mask.coverage.assign(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height), 0);
  for (size_t i = 0; i < n; ++i) {
    const Glyph& g = face.glyphs[static_cast<size_t>(index[i])];
    const Image& image = antialiased ? g.smooth : g.hard;
    const int32_t left = FloorPixel(penX[i]) + image.left - minX, top = face.ascent - image.top - minY;
    const int32_t x0 = std::max(0, -left), x1 = std::min(image.width, mask.width - left);
    const int32_t y0 = std::max(0, -top), y1 = std::min(image.rows, mask.height - top);
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* from = image.pixels.data() + static_cast<size_t>(y) * image.width;
      uint8_t* to = mask.coverage.data() + static_cast<size_t>(top + y) * mask.width + left;
      for (int32_t x = x0; x < x1; ++x) to[x] |= from[x];
    }
  }
  if (!antialiased)
    for (uint8_t& c : mask.coverage) c = c ? 255 : 0;
  return mask;
}

}  // namespace vorlix
