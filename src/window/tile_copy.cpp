// The tile copy: unscaled copies take a row-wise fast path; scaled ones map every destination
// pixel to the block of source pixels that falls on it.
#include "tile_copy.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorlix {
namespace {

// Source indices [first, last] that land on destination index i along one axis.
struct Span {
  int32_t first, last;
};

Span SourceSpan(int32_t i, int32_t dstLen, int32_t srcLen) {
  if (srcLen <= dstLen) {
    const int32_t s = static_cast<int32_t>(static_cast<int64_t>(i) * srcLen / dstLen);
    return {s, s};
  }
  // Source index k lands on floor(k * dstLen / srcLen); collect those equal to i.
  const int32_t first = static_cast<int32_t>((static_cast<int64_t>(i) * srcLen + dstLen - 1) / dstLen);
  const int32_t last = static_cast<int32_t>((static_cast<int64_t>(i + 1) * srcLen + dstLen - 1) / dstLen) - 1;
  return {first, last};
}

void CopyUnscaled(Surface& dst, Rect to, const Surface& src, Rect from) {
  // Clip against both surfaces at once: a pixel is written only when its source is inside src
  // and its destination inside dst.
  int32_t x0 = 0, y0 = 0, x1 = to.width, y1 = to.height;
  x0 = std::max({x0, -to.x, -from.x});
  y0 = std::max({y0, -to.y, -from.y});
  x1 = std::min({x1, dst.width - to.x, src.width - from.x});
  y1 = std::min({y1, dst.height - to.y, src.height - from.y});
  if (x0 >= x1 || y0 >= y1) return;
  const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(uint32_t);
  const bool downward = (&dst == &src) && to.y > from.y;
  for (int32_t k = 0; k < y1 - y0; ++k) {
    const int32_t j = downward ? y1 - 1 - k : y0 + k;  // a self-copy downward runs bottom-up
    std::memmove(dst.Row(to.y + j) + to.x + x0, src.Row(from.y + j) + from.x + x0, bytes);
  }
}

void CopyScaled(Surface& dst, Rect to, const Surface& src, Rect from) {
  // The source columns of every destination column are the same on every row: work them out once.
  // A destination column keeps its pixels when any of its source columns lies outside src.
  std::vector<Span> cols(static_cast<size_t>(to.width));
  std::vector<uint8_t> colInside(static_cast<size_t>(to.width));
  for (int32_t i = 0; i < to.width; ++i) {
    const Span c = SourceSpan(i, to.width, from.width);
    cols[i] = c;
    colInside[i] = from.x + c.first >= 0 && from.x + c.last < src.width;
  }
  // Source columns that lie inside src; only those are ever read.
  const int32_t cLo = std::max(0, -from.x), cHi = std::min(from.width, src.width - from.x);
  if (cLo >= cHi) return;
  // For each destination row, the AND of its source rows column by column, then the AND of each
  // destination column's source columns from that: the same AND of the same block as pixel by
  // pixel, with the row work done once per row instead of once per pixel.
  std::vector<uint32_t> band(static_cast<size_t>(from.width));
  for (int32_t j = 0; j < to.height; ++j) {
    const int32_t dy = to.y + j;
    if (dy < 0 || dy >= dst.height) continue;
    const Span rows = SourceSpan(j, to.height, from.height);
    if (from.y + rows.first < 0 || from.y + rows.last >= src.height) continue;
    const uint32_t* first = src.Row(from.y + rows.first);
    std::copy(first + from.x + cLo, first + from.x + cHi, band.begin() + cLo);
    for (int32_t r = rows.first + 1; r <= rows.last; ++r) {
      const uint32_t* in = src.Row(from.y + r);
      for (int32_t k = cLo; k < cHi; ++k) band[k] &= in[from.x + k];
    }
    uint32_t* out = dst.Row(dy);
    for (int32_t i = 0; i < to.width; ++i) {
      const int32_t dx = to.x + i;
      if (dx < 0 || dx >= dst.width || !colInside[i]) continue;
      uint32_t value = band[cols[i].first];
      for (int32_t k = cols[i].first + 1; k <= cols[i].last; ++k) value &= band[k];
      out[dx] = value;
    }
  }
}

}  // namespace

void TileCopy(Surface& dst, Rect to, const Surface& src, Rect from) {
  if (to.width <= 0 || to.height <= 0 || from.width <= 0 || from.height <= 0) return;
  if (to.width == from.width && to.height == from.height) {
    CopyUnscaled(dst, to, src, from);
    return;
  }
  if (&dst == &src) {
    const Surface snapshot = src;  // read the whole source before writing
    CopyScaled(dst, to, snapshot, from);
    return;
  }
  CopyScaled(dst, to, src, from);
}

}  // namespace vorlix
