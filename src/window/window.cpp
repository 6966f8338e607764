// The window model's operations and its composition. Composition paints bottom-up but skips
// every part of a panel that a higher visible panel covers, so each client pixel is written
// about once whatever the stacking.
#include "window.h"

#include <algorithm>
#include <cmath>

namespace vorlix {

Window::Window(TextRenderer& text) : text_(text), surface_(kClientWidth, kClientHeight, 0) {}

Window& Window::operator=(const Window& other) {
  // Vectors of equal sizes copy into the storage they have, so a restore allocates nothing.
  surface_ = other.surface_;
  panels_ = other.panels_;
  labels_ = other.labels_;
  timers_ = other.timers_;
  now_ = other.now_;
  dirty_ = other.dirty_;
  return *this;
}

int32_t Window::AddPanel(Panel panel) {
  if (panel.surface.width == 0) panel.surface = Surface(panel.width, panel.height, panel.background);
  panels_.push_back(std::move(panel));
  return static_cast<int32_t>(panels_.size()) - 1;
}

int32_t Window::AddLabel(Label label) {
  labels_.push_back(std::move(label));
  return static_cast<int32_t>(labels_.size()) - 1;
}

void Window::SetVisible(Panel& p, bool shown) {
  if (p.visible != shown) dirty_ = true;
  p.visible = shown;
}

void Window::SetVisible(Label& l, bool shown) {
  if (l.visible != shown) dirty_ = true;
  l.visible = shown;
}

void Window::SetText(Label& l, std::string text) {
  if (l.text != text) dirty_ = true;
  l.text = std::move(text);
}

void Window::SetColour(Label& l, uint32_t colour) {
  if (l.colour != colour) dirty_ = true;
  l.colour = colour;
}

void Window::Print(Surface& target, uint32_t colour, FontSpec font, double x, double y, const std::string& text) {
  const TextMask mask = text_.Render(font, text, false);
  const auto left = static_cast<int32_t>(std::lround(x));
  const auto top = static_cast<int32_t>(std::lround(y));
  for (int32_t j = 0; j < mask.height; ++j) {
    for (int32_t i = 0; i < mask.width; ++i) {
      if (mask.coverage[static_cast<size_t>(j) * mask.width + i] && target.Contains(left + i, top + j))
        target.At(left + i, top + j) = colour;
    }
  }
}

void Window::SetInterval(int timer, int32_t interval) {
  timers_[timer].interval = interval;
  if (interval > 0) timers_[timer].due = now_ + interval;
}

int Window::NextDue(int64_t limit) const {
  int best = -1;
  for (int i = 0; i < kTimerCount; ++i) {
    if (timers_[i].interval <= 0 || timers_[i].due > limit) continue;
    if (best < 0 || timers_[i].due < timers_[best].due) best = i;
  }
  return best;
}

void Window::Ticked(int i, int64_t now) {
  Timer& t = timers_[i];
  if (t.interval <= 0) return;
  t.due += t.interval;
  if (t.due <= now) t.due = now + t.interval;
}

// Calls fn(y, xBegin, xEnd) for every run of row y within the rectangle [x0, x1) x [y0, y1),
// clipped to the client area, that no visible panel above layer `layer` covers. Layers are the
// window itself (-1) and the panels in stacking order.
template <typename Fn>
void Window::ForVisibleSpans(int32_t layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Fn&& fn) const {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, kClientWidth);
  y1 = std::min(y1, kClientHeight);
  if (x0 >= x1 || y0 >= y1) return;
  std::array<const Panel*, 16> above{};
  size_t count = 0;
  for (size_t i = static_cast<size_t>(layer + 1); i < panels_.size() && count < above.size(); ++i) {
    const Panel& p = panels_[i];
    if (p.visible && p.x < x1 && p.x + p.width > x0 && p.y < y1 && p.y + p.height > y0) above[count++] = &p;
  }
  // The covering panels change only at their top and bottom edges, so the rows are cut into bands
  // at those edges and the visible spans worked out once per band, not once per row.
  std::array<int32_t, 2 * 16 + 2> cuts;
  size_t cutCount = 0;
  cuts[cutCount++] = y0;
  cuts[cutCount++] = y1;
  for (size_t a = 0; a < count; ++a) {
    for (const int32_t edge : {above[a]->y, above[a]->y + above[a]->height})
      if (edge > y0 && edge < y1) cuts[cutCount++] = edge;
  }
  std::sort(cuts.begin(), cuts.begin() + static_cast<std::ptrdiff_t>(cutCount));
  // Two span buffers used in turn, left uninitialised: only their first n entries are ever read.
  using Span = std::pair<int32_t, int32_t>;
  constexpr size_t kMaxSpans = 40;
  Span bufferA[kMaxSpans];
  Span bufferB[kMaxSpans];
  for (size_t b = 0; b + 1 < cutCount; ++b) {
    const int32_t bandTop = cuts[b], bandEnd = cuts[b + 1];
    if (bandTop == bandEnd) continue;
    Span* spans = bufferA;
    Span* next = bufferB;
    size_t n = 1;
    spans[0] = {x0, x1};
    for (size_t a = 0; a < count && n > 0; ++a) {
      const Panel& p = *above[a];
      if (bandTop < p.y || bandTop >= p.y + p.height) continue;
      const int32_t cx0 = p.x, cx1 = p.x + p.width;
      size_t kept = 0;
      for (size_t s = 0; s < n; ++s) {
        const auto [sx0, sx1] = spans[s];
        if (cx1 <= sx0 || cx0 >= sx1) {
          next[kept++] = spans[s];
          continue;
        }
        if (sx0 < cx0 && kept < kMaxSpans) next[kept++] = {sx0, cx0};
        if (cx1 < sx1 && kept < kMaxSpans) next[kept++] = {cx1, sx1};
      }
      std::swap(spans, next);
      n = kept;
    }
    for (int32_t y = bandTop; y < bandEnd; ++y)
      for (size_t s = 0; s < n; ++s) fn(y, spans[s].first, spans[s].second);
  }
}

void Window::DrawLabel(Surface& out, const Label& l, int32_t layer) const {
  int32_t ox = 0, oy = 0;
  int32_t clipX0 = 0, clipY0 = 0, clipX1 = kClientWidth, clipY1 = kClientHeight;
  if (l.parent >= 0) {
    const Panel& p = panels_[l.parent];
    ox = p.x;
    oy = p.y;
    clipX0 = p.x;
    clipY0 = p.y;
    clipX1 = p.x + p.width;
    clipY1 = p.y + p.height;
  }
  const int32_t lx0 = std::max(ox + l.x, clipX0), ly0 = std::max(oy + l.y, clipY0);
  const int32_t lx1 = std::min(ox + l.x + l.width, clipX1), ly1 = std::min(oy + l.y + l.height, clipY1);
  if (!l.maskValid || l.maskText != l.text) {
    l.mask = text_.Render(l.font, l.text, true);
    l.maskText = l.text;
    l.maskValid = true;
  }
  int32_t textX = ox + l.x;
  if (l.align == Align::Centre) textX += (l.width - l.mask.width) / 2;
  if (l.align == Align::Right) textX += l.width - l.mask.width;
  const int32_t textY = oy + l.y;
  // The three channels of a colour, each in its own 16-bit lane, so that one multiply mixes all
  // three: a channel's sum fg * a + bg * (255 - a) + 127 stays below 65536, and
  // (t + 1 + (t >> 8)) >> 8 equals t / 255 for every such sum.
  const auto lanes = [](uint32_t c) {
    return (uint64_t{RedOf(c)} << 32) | (uint64_t{GreenOf(c)} << 16) | uint64_t{BlueOf(c)};
  };
  constexpr uint64_t kLaneOnes = 0x0000'0001'0001'0001ull, kLaneBytes = 0x0000'00FF'00FF'00FFull;
  const uint64_t text = lanes(l.colour);
  const int32_t maskWidth = l.mask.width;
  ForVisibleSpans(layer, lx0, ly0, lx1, ly1, [&](int32_t y, int32_t xa, int32_t xb) {
    uint32_t* row = out.Row(y);
    if (l.opaque) std::fill(row + xa, row + xb, l.background);
    const int32_t my = y - textY;
    if (my < 0 || my >= l.mask.height) return;
    const uint8_t* cov = l.mask.coverage.data() + static_cast<size_t>(my) * maskWidth;
    const int32_t end = std::min(xb, textX + maskWidth);
    for (int32_t x = std::max(xa, textX); x < end; ++x) {
      const uint32_t a = cov[x - textX];
      if (a == 0) continue;
      // Full coverage mixes to the text colour exactly; most glyph pixels are, so skip the sums.
      if (a == 255) {
        row[x] = l.colour & 0xFFFFFFu;
        continue;
      }
      const uint64_t t = text * a + lanes(row[x]) * (255 - a) + 127 * kLaneOnes;
      const uint64_t mixed = ((t + kLaneOnes + ((t >> 8) & kLaneBytes)) >> 8) & kLaneBytes;
      row[x] = static_cast<uint32_t>(((mixed >> 16) & 0xFF0000u) | ((mixed >> 8) & 0xFF00u) | (mixed & 0xFFu));
    }
  });
}

void Window::Compose(Surface& out) const {
  if (out.width != kClientWidth || out.height != kClientHeight) out = Surface(kClientWidth, kClientHeight);
  ForVisibleSpans(-1, 0, 0, kClientWidth, kClientHeight, [&](int32_t y, int32_t xa, int32_t xb) {
    std::copy(surface_.Row(y) + xa, surface_.Row(y) + xb, out.Row(y) + xa);
  });
  for (const Label& l : labels_)
    if (l.parent < 0 && l.visible) DrawLabel(out, l, -1);
  for (int32_t i = 0; i < static_cast<int32_t>(panels_.size()); ++i) {
    const Panel& p = panels_[i];
    if (!p.visible) continue;
    ForVisibleSpans(i, p.x, p.y, p.x + p.width, p.y + p.height, [&](int32_t y, int32_t xa, int32_t xb) {
      const int32_t sy = y - p.y;
      if (sy >= p.surface.height) return;
      const int32_t sxa = xa - p.x, sxb = std::min(xb - p.x, p.surface.width);
      if (sxa < sxb) std::copy(p.surface.Row(sy) + sxa, p.surface.Row(sy) + sxb, out.Row(y) + xa);
    });
    for (const Label& l : labels_)
      if (l.parent == i && l.visible) DrawLabel(out, l, i);
  }
}

}  // namespace vorlix
