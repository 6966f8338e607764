// The tile copy: unscaled copies take a row-wise fast path; scaled ones map every destination
// pixel to the block of source pixels that falls on it.
#include "tile_copy.h"

#include <algorithm>
#include <cstring>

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
  for (int32_t j = 0; j < to.height; ++j) {
    const int32_t dy = to.y + j;
    if (dy < 0 || dy >= dst.height) continue;
    const Span rows = SourceSpan(j, to.height, from.height);
    for (int32_t i = 0; i < to.width; ++i) {
      const int32_t dx = to.x + i;
      if (dx < 0 || dx >= dst.width) continue;
      const Span cols = SourceSpan(i, to.width, from.width);
      uint32_t value = 0xFFFFFFFFu;
      bool inside = true;
      for (int32_t r = rows.first; r <= rows.last && inside; ++r) {
        for (int32_t c = cols.first; c <= cols.last; ++c) {
          if (!src.Contains(from.x + c, from.y + r)) {
            inside = false;
            break;
          }
          value &= src.At(from.x + c, from.y + r);
        }
      }
      if (inside) dst.At(dx, dy) = value;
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
