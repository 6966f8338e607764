// The window model: the window's own surface, panels with persistent surfaces, labels, three
// timers, and the composition of the client area. No platform in it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "surface.h"
#include "text.h"
#include "tile_copy.h"

namespace vorlix {

struct Panel {
  std::string name;
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  uint32_t background = 0;
  Surface surface;
  bool visible = true;
};

enum class Align { Left, Centre, Right };

// A label draws its text over its parent at composition time; it never writes into the parent.
struct Label {
  std::string name;
  int32_t parent = -1;  // index of its panel, or -1 for the window itself
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  uint32_t colour = 0;
  bool opaque = false;
  uint32_t background = 0;
  FontSpec font;
  Align align = Align::Left;
  std::string text;
  bool visible = true;
  // The rendered text, kept until the text changes.
  mutable TextMask mask;
  mutable std::string maskText;
  mutable bool maskValid = false;
};

struct Timer {
  int32_t interval = 0;  // milliseconds; 0 = stopped
  int64_t due = 0;       // time of the next tick while running
};

class Window {
 public:
  static constexpr int32_t kClientWidth = 559;
  static constexpr int32_t kClientHeight = 359;
  static constexpr int kTimerCount = 3;

  explicit Window(TextRenderer& text);
  Window(const Window&) = default;
  // Takes over everything another window shows and times, keeping this window's own text
  // renderer: how a saved game is put back.
  Window& operator=(const Window& other);

  // Building the layout. The stacking order is the order of adding, bottom first.
  int32_t AddPanel(Panel panel);
  int32_t AddLabel(Label label);

  Surface& surface() { return surface_; }
  const Surface& surface() const { return surface_; }
  Panel& panel(int32_t i) { return panels_[i]; }
  const Panel& panel(int32_t i) const { return panels_[i]; }
  Label& label(int32_t i) { return labels_[i]; }
  const Label& label(int32_t i) const { return labels_[i]; }
  const std::vector<Panel>& panels() const { return panels_; }
  const std::vector<Label>& labels() const { return labels_; }

  // Present: the changed surface reaches the screen at the next composition.
  void Present() { dirty_ = true; }
  void SetVisible(Panel& p, bool shown);
  void SetVisible(Label& l, bool shown);
  void SetText(Label& l, std::string text);
  void SetColour(Label& l, uint32_t colour);

  // Draws text into a surface, hard-edged, top-left corner at (x, y) rounded to whole pixels.
  void Print(Surface& target, uint32_t colour, FontSpec font, double x, double y, const std::string& text);

  // Timers: a nonzero interval starts the timer, or restarts its count; 0 stops it.
  void SetInterval(int timer, int32_t interval);
  const Timer& timer(int i) const { return timers_[i]; }
  // The next timer due at or before `limit` (ties: the lowest index), or -1.
  int NextDue(int64_t limit) const;
  // Marks timer i as ticked at time `now`: its next tick is one interval on, never catching up.
  void Ticked(int i, int64_t now);
  int64_t now() const { return now_; }
  void SetNow(int64_t now) { now_ = now; }

  // The client area, 559 x 359, composed from the window surface, its labels and the visible
  // panels in stacking order, each with its labels.
  void Compose(Surface& out) const;
  bool dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }

 private:
  void DrawLabel(Surface& out, const Label& l, int32_t layer) const;
  template <typename Fn>
  void ForVisibleSpans(int32_t layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Fn&& fn) const;

  TextRenderer& text_;
  Surface surface_;
  std::vector<Panel> panels_;
  std::vector<Label> labels_;
  std::array<Timer, kTimerCount> timers_{};
  int64_t now_ = 0;
  bool dirty_ = true;
};

}  // namespace vorlix
