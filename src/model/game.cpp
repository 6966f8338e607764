// The window layout as the game creates it: thirteen panels with their pictures, eighteen labels,
// three stopped timers.
#include "game.h"

#include <stdexcept>

#include "assets.h"
#include "bmp.h"

namespace vorlix {
namespace {

constexpr uint32_t kSystemWindow = Rgb(255, 255, 255);

Surface LoadPicture(const AssetSource& source, Asset asset) {
  std::string why;
  const auto picture = DecodeBmp8(source(asset), &why);
  if (!picture) throw std::runtime_error(std::string("the picture ") + AssetName(asset) + " is damaged: " + why);
  return ToSurface(*picture);
}

Panel MakePanel(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t background) {
  Panel p;
  p.name = name;
  p.x = x;
  p.y = y;
  p.width = w;
  p.height = h;
  p.background = background;
  p.surface = Surface(w, h, background);
  return p;
}

// A panel whose picture stands at its top-left corner over the background.
Panel MakePicturePanel(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t background,
                       const AssetSource& source, Asset asset) {
  Panel p = MakePanel(name, x, y, w, h, background);
  const Surface picture = LoadPicture(source, asset);
  TileCopy(p.surface, {0, 0, picture.width, picture.height}, picture, {0, 0, picture.width, picture.height});
  return p;
}

Label MakeLabel(const char* name, int32_t parent, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                bool opaque, FontSpec font, Align align, const char* text) {
  Label l;
  l.name = name;
  l.parent = parent;
  l.x = x;
  l.y = y;
  l.width = w;
  l.height = h;
  l.colour = colour;
  l.opaque = opaque;
  l.background = Rgb(0, 0, 0);
  l.font = font;
  l.align = align;
  l.text = text;
  return l;
}

}  // namespace

Game::Game(const AssetSource& source)
    : text(std::make_unique<TextRenderer>(source(Asset::Glyphs))),
      win(*text) {
  const uint32_t grey = Rgb(128, 128, 128), black = Rgb(0, 0, 0);
  // Added bottom first, so that the order of adding is the stacking order.
  win.AddPanel(MakePanel("feed(1)", 320, 0, 201, 361, grey));
  win.AddPanel(MakePanel("feed(0)", 40, 0, 201, 361, grey));
  win.AddPanel(MakePanel("Picture1(0)", 40, 0, 481, 41, kSystemWindow));
  win.AddPanel(MakePanel("Picture1(1)", 40, 320, 481, 41, kSystemWindow));
  win.AddPanel(MakePanel("work", 584, 40, 369, 209, black));
  win.AddPanel(MakePicturePanel("typ(0)", 592, 72, 329, 201, kSystemWindow, source, Asset::Typ0));
  win.AddPanel(MakePicturePanel("typ(1)", 600, 104, 329, 201, kSystemWindow, source, Asset::Typ1));
  win.AddPanel(MakePicturePanel("typ(2)", 616, 136, 329, 201, kSystemWindow, source, Asset::Typ2));
  win.AddPanel(MakePanel("Picture2", 96, 16, 100, 321, black));
  win.AddPanel(MakePicturePanel("titl", 112, 0, 337, 369, black, source, Asset::Titl));
  win.AddPanel(MakePanel("menu(1)", 448, 0, 113, 361, Rgb(64, 0, 0)));
  win.AddPanel(MakePanel("menu(0)", 0, 0, 113, 361, Rgb(0, 0, 64)));
  win.AddPanel(MakePicturePanel("typ(3)", 632, 160, 329, 201, kSystemWindow, source, Asset::Typ3));

  const uint32_t nameGreen = Rgb(0, 128, 0), valueYellow = Rgb(192, 192, 0);
  win.AddLabel(MakeLabel("Label6(0)", -1, 240, 168, 33, 25, Rgb(128, 255, 255), true, kFont14Bold, Align::Centre, "Label6"));
  win.AddLabel(MakeLabel("Label6(1)", -1, 288, 168, 33, 25, Rgb(255, 192, 192), true, kFont14Bold, Align::Centre, "Label6"));
  win.AddLabel(MakeLabel("Label1", kPicture1_0, 184, 8, 113, 25, Rgb(128, 255, 128), true, kFont15, Align::Centre, "Label1"));
  win.AddLabel(MakeLabel("Label3(0)", kFeed0, 24, 168, 153, 25, Rgb(255, 255, 128), true, kFont15Bold, Align::Centre, "Label3"));
  win.AddLabel(MakeLabel("Label3(1)", kFeed1, 24, 168, 153, 25, Rgb(0, 255, 0), true, kFont15Bold, Align::Centre, "Label3"));
  struct Line {
    int32_t x, width;
    const char* text;
  };
  const Line names[6] = {{56, 105, "GAME  MODE"}, {48, 113, "Block Type"}, {48, 113, "Stage(1-20)"},
                         {16, 145, "Setting(16-39)"}, {24, 137, "Select(1-8)"}, {24, 137, "Speed(1-9)"}};
  const int32_t valueWidths[6] = {145, 121, 121, 105, 73, 73};
  for (int i = 0; i < 6; ++i) {
    const std::string name = "Label4(" + std::to_string(i) + ")";
    win.AddLabel(MakeLabel(name.c_str(), kTitl, names[i].x, 152 + 24 * i, names[i].width, 17, nameGreen, false,
                           kFont9Bold, Align::Right, names[i].text));
  }
  for (int i = 0; i < 6; ++i) {
    const std::string name = "Label5(" + std::to_string(i) + ")";
    win.AddLabel(MakeLabel(name.c_str(), kTitl, 184, 152 + 24 * i, valueWidths[i], 17, valueYellow, false, kFont9Bold,
                           Align::Left, "99"));
  }
}

void DrawTile(Game& g, Surface& to, int32_t v, int32_t x, int32_t y) {
  TileCopy(to, {x, y, kTile, kTile}, work(g).surface, {TileX(v), TileY(v), kTile, kTile});
}

void WholeSheetCopy(Panel& from, Panel& to) { TileCopy(to.surface, {0, 0, 400, 200}, from.surface, {0, 0, 400, 200}); }

void SeedFromClock(Game& g) { g.rng.Seed(g.clockBase + g.win.now()); }

}  // namespace vorlix
