// The title and menu screen: options from the held keys, the tile preview, the start key, the
// bonus key chord, and the ring of cleared stages printed on the title picture.
#include <cmath>
#include <string>

#include "screens.h"
#include "setup.h"

namespace vorlix {
namespace {

constexpr uint32_t kNameColour = Rgb(0, 128, 0);
constexpr uint32_t kSelectedNameColour = Rgb(128, 255, 128);

void DrawPreview(Game& g) {
  GameState& s = g.s;
  WholeSheetCopy(typ(g, s.optValue[2]), work(g));
  for (int32_t i = 0; i <= 8; ++i) {
    const int32_t y = 340 - 40 * i;
    // Slot 0 reads one tile left of the sheet, outside every surface, so the column keeps its
    // background there.
    const bool beyond = i > s.optValue[5];
    const Rect left = beyond ? Rect{TileX(kSlotLeft), TileY(kSlotLeft), kTile, kTile} : Rect{40 * (i - 1), 0, kTile, kTile};
    const Rect right = beyond ? Rect{TileX(kSlotRight), TileY(kSlotRight), kTile, kTile} : Rect{40 * (i - 1), 80, kTile, kTile};
    TileCopy(menu(g, 0).surface, {38, y, kTile, kTile}, work(g).surface, left);
    TileCopy(menu(g, 1).surface, {38, y, kTile, kTile}, work(g).surface, right);
  }
  g.win.Present();
}

void RedrawMenu(Game& g, int32_t line) {
  GameState& s = g.s;
  Window& w = g.win;
  for (int32_t i = 0; i < 6; ++i) w.SetColour(Label4(g, i), kNameColour);
  w.SetColour(Label4(g, line - 1), kSelectedNameColour);
  w.SetText(Label5(g, 0), s.optText[s.optValue[1]][1]);
  w.SetText(Label5(g, 1), s.optText[s.optValue[2]][2]);
  if (line == 2 || line == 5 || Label5(g, 4).text == "99") DrawPreview(g);
  for (int32_t i = 2; i <= 5; ++i) w.SetText(Label5(g, i), Decimal(s.optValue[i + 1]));
}

}  // namespace

void Timer3_Timer(Game& g) {
  GameState& s = g.s;
  const auto& key = s.keyState;
  const int16_t oldLine = s.menuCursor;
  const int16_t oldValue = s.optValue[oldLine];
  const int32_t dv = key[vk::X] + key[vk::Down] - key[vk::W] - key[vk::Up];
  if (s.menuCursor + dv > 0 && s.menuCursor + dv < 7) s.menuCursor = static_cast<int16_t>(s.menuCursor + dv);
  const int16_t line = s.menuCursor;
  const int32_t dh = key[vk::D] + key[vk::Right] - key[vk::A] - key[vk::Left];
  if (s.optMin[line] <= s.optValue[line] + dh && s.optValue[line] + dh < s.optMax[line])
    s.optValue[line] = static_cast<int16_t>(s.optValue[line] + dh);
  if (Label5(g, 4).text == "99" || line != oldLine || s.optValue[line] != oldValue) RedrawMenu(g, line);
  if (key[vk::Space]) {
    s.score[0] = 0;
    s.score[1] = 0;
    g.win.SetText(Label6(g, 0), "0");
    g.win.SetText(Label6(g, 1), "0");
    StartGame(g);
  }
  if (s.bonusState == 0 && key[vk::K] && key[vk::Q] && key[vk::J]) {
    WholeSheetCopy(typ(g, 3), typ(g, 0));
    WholeSheetCopy(typ(g, 0), work(g));
    s.optValue[2] = 0;
    g.win.SetText(Label5(g, 4), "99");
    s.bonusState = 9;
  }
}

void DrawStageRing(Game& g) {
  GameState& s = g.s;
  int32_t count = 0;
  for (int32_t i = 1; i <= 20; ++i) {
    if (s.stageClear[i] != 9) continue;
    // pi is taken as 3.14159, as the positions of the ring were laid out with it.
    const double a = (12.0 * i - 125.0) * 3.14159 / 180.0;
    const uint32_t colour = Rgb(static_cast<uint32_t>(10 * i + 20), 90, static_cast<uint32_t>(220 - 10 * i));
    std::string number = " ";  // one leading space, as the ring has always been printed
    number += Decimal(i);
    g.win.Print(titl(g).surface, colour, kPrintFont10, 160.0 + 130.0 * std::sin(a), 180.0 + 130.0 * std::cos(a), number);
    ++count;
  }
  if (count == 20) g.win.Print(titl(g).surface, Rgb(250, 250, 200), kPrintFont10, 110, 120, "Hit [ k ]+[ q ]+[ j ] Key !");
}

void ReturnToMenu(Game& g) {
  Window& w = g.win;
  w.SetText(Label3(g, 0), "");
  w.SetText(Label3(g, 1), "");
  DrawStageRing(g);
  w.SetInterval(Timer1, 0);
  w.SetInterval(Timer2, 0);
  w.SetInterval(Timer3, 100);
  w.SetVisible(menu(g, 0), true);
  w.SetVisible(menu(g, 1), true);
  w.SetVisible(titl(g), true);
}

}  // namespace vorlix
