// The one game object: the state record, the window with its panels, labels and timers, the
// random generator and the clock. Every procedure of the game takes it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "assets.h"
#include "cell_codes.h"
#include "random.h"
#include "state.h"
#include "window.h"

namespace vorlix {

// Panels in stacking order, bottom first.
enum PanelId : int32_t {
  kFeed1, kFeed0, kPicture1_0, kPicture1_1, kWork, kTyp0, kTyp1, kTyp2, kPicture2, kTitl, kMenu1, kMenu0, kTyp3,
  kPanelCount
};
enum LabelId : int32_t {
  kLabel6_0, kLabel6_1, kLabel1, kLabel3_0, kLabel3_1,
  kLabel4_0, kLabel4_1, kLabel4_2, kLabel4_3, kLabel4_4, kLabel4_5,
  kLabel5_0, kLabel5_1, kLabel5_2, kLabel5_3, kLabel5_4, kLabel5_5,
  kLabelCount
};
enum TimerId : int { Timer1 = 0, Timer2 = 1, Timer3 = 2 };

// Fonts of the layout, as pixel ems (points at 96 pixels per inch).
constexpr FontSpec kFont15Bold{21, true};
constexpr FontSpec kFont15{21, false};
constexpr FontSpec kFont14Bold{19, true};
constexpr FontSpec kFont9Bold{13, true};
constexpr FontSpec kPrintFont10{13, false};

struct Game {
  // Builds the window with the pictures and fonts of `source`; throws std::runtime_error naming
  // a damaged one, std::bad_alloc when memory runs out.
  explicit Game(const AssetSource& source = AssetBytes);

  std::unique_ptr<TextRenderer> text;
  Window win;
  GameState s;
  Random rng;
  // The clock read for seeding is clockBase + the window's time in milliseconds.
  int64_t clockBase = 0;
  // The start-up permutation of the sixteen free-block tiles of sheet 2 (17 entries, 0..15 used).
  std::array<int16_t, 17> tileOrder{};
  // Keys pressed since the last tick ran, and of those the ones already let go: a key tapped
  // between two ticks stays held until one tick has seen it (see Form_KeyUp).
  std::array<uint8_t, 256> keyUnread{};
  std::array<uint8_t, 256> keyLetGo{};
};

inline Panel& feed(Game& g, int32_t p) { return g.win.panel(p == 0 ? kFeed0 : kFeed1); }
inline Panel& typ(Game& g, int32_t v) { return g.win.panel(v == 3 ? kTyp3 : kTyp0 + v); }
inline Panel& work(Game& g) { return g.win.panel(kWork); }
inline Panel& titl(Game& g) { return g.win.panel(kTitl); }
inline Panel& menu(Game& g, int32_t i) { return g.win.panel(i == 0 ? kMenu0 : kMenu1); }
inline Panel& Picture1(Game& g, int32_t i) { return g.win.panel(kPicture1_0 + i); }
inline Panel& Picture2(Game& g) { return g.win.panel(kPicture2); }
inline Label& Label1(Game& g) { return g.win.label(kLabel1); }
inline Label& Label3(Game& g, int32_t i) { return g.win.label(kLabel3_0 + i); }
inline Label& Label4(Game& g, int32_t i) { return g.win.label(kLabel4_0 + i); }
inline Label& Label5(Game& g, int32_t i) { return g.win.label(kLabel5_0 + i); }
inline Label& Label6(Game& g, int32_t i) { return g.win.label(kLabel6_0 + i); }

// Draws the tile of code v from work at (x, y) of a surface, 40 x 40.
void DrawTile(Game& g, Surface& to, int32_t v, int32_t x, int32_t y);
// Copies the 400 x 200 rectangle at (0, 0) of one panel onto another, unscaled.
void WholeSheetCopy(Panel& from, Panel& to);
// Seeds the random generator from the clock.
void SeedFromClock(Game& g);
// The text a label shows for a number: decimal, no leading space.
inline std::string Decimal(int32_t n) { return std::to_string(n); }

}  // namespace vorlix
