// The help's pages: the move, each mode's aim, the keys, the demos.
#include "help.h"

#include <array>

#include "cell_codes.h"
#include "tile_copy.h"

namespace vorlix::guide {
namespace {

constexpr const char* kModeNames[3] = {"VORLIX", "WALL", "BINGO"};
constexpr int32_t kTextLeft = 240, kLine = 15, kSmallTile = 16;

class Page {
 public:
  Page(Surface& frame, const TextRenderer& text, const Surface& sheet) : frame_(frame), text_(text), sheet_(sheet) {}

  void Tiles(int32_t x, int32_t y, std::initializer_list<int16_t> codes) {
    for (const int16_t v : codes) {
      if (v >= 0) TileCopy(frame_, {x, y, kTile, kTile}, sheet_, {TileX(v), TileY(v), kTile, kTile});
      else DrawText(frame_, text_, kSmallBold, kKey, x + 8, y + 13, "->");
      x += v >= 0 ? kTile : 28;
    }
  }
  // A tile at 16 pixels, every pixel picked from the 40-pixel tile (no blending: the sheet's own colours).
  void SmallTile(int32_t x, int32_t y, int16_t v) {
    for (int32_t dy = 0; dy < kSmallTile; ++dy)
      for (int32_t dx = 0; dx < kSmallTile; ++dx) {
        const int32_t tx = x + dx, ty = y + dy;
        if (tx < 0 || ty < 0 || tx >= frame_.width || ty >= frame_.height) continue;
        frame_.At(tx, ty) = sheet_.At(TileX(v) + dx * kTile / kSmallTile, TileY(v) + dy * kTile / kSmallTile);
      }
  }
  void Lines(int32_t y, std::initializer_list<std::string> lines) {
    for (const std::string& l : lines) {
      DrawText(frame_, text_, kSmall, kText, kTextLeft, y, l);
      y += kLine;
    }
  }
  // Two small pictures of a well, 16-pixel cells: a row of walls at the bottom, and one turn later
  // the same row at the top with the others one row lower.
  void Ring(int32_t x, int32_t y, int16_t hole) {
    const std::array<std::array<int16_t, 5>, 4> rows{{{kGoal, kGoal, kGoal, kGoal, kGoal},
                                                      {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty},
                                                      {kEmpty, kEmpty, hole, kEmpty, kEmpty},
                                                      {kWall, kWall, kWall, kWall, kWall}}};
    for (int turn = 0; turn < 2; ++turn) {
      const int32_t left = x + turn * (5 * kSmallTile + 28);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) SmallTile(left + c * kSmallTile, y + r * kSmallTile, rows[static_cast<size_t>((r + 3 * turn) % 4)][static_cast<size_t>(c)]);
    }
    DrawText(frame_, text_, kSmallBold, kKey, x + 5 * kSmallTile + 6, y + 2 * kSmallTile - 7, "->");
  }
  void Say(int32_t x, int32_t y, const std::vector<Part>& parts) {
    for (const Part& p : parts) x += DrawText(frame_, text_, p.font, p.colour, x, y, p.words);
  }

 private:
  Surface& frame_;
  const TextRenderer& text_;
  const Surface& sheet_;
};

}  // namespace

void Help::Open(int16_t mode) {
  open_ = true;
  page_ = mode >= 0 && mode <= 2 ? mode : 0;
}

bool Help::Press(HelpKey key) {
  switch (key) {
    case HelpKey::Left: page_ = (page_ + 2) % 3; break;
    case HelpKey::Right: page_ = (page_ + 1) % 3; break;
    case HelpKey::Close: open_ = false; break;
    case HelpKey::Other: break;
  }
  return open_;
}

void Help::Draw(Surface& frame, const TextRenderer& text, const Surface& sheet, const Scene& scene) const {
  Dim(frame, {0, 0, frame.width, frame.height});
  Page p(frame, text, sheet);
  // The modes as tabs, this page's lit.
  std::vector<Part> tabs{{"HOW TO PLAY    ", kTitle, kHeading}};
  for (int m = 0; m < 3; ++m) tabs.push_back({std::string(kModeNames[m]) + "   ", m == page_ ? kKey : kText, m == page_ ? kHeading : kSmall});
  DrawCentred(frame, text, frame.width / 2, 6, tabs);

  // The move, the same in every mode: the block beside the hole slides into it. The single player
  // steers the right-hand well's hole, the left player in two-player games the left one's.
  const int16_t hole = page_ == kModeSolo ? kHole1 : kHole0;
  const int16_t block = page_ == kModeSolo ? 22 : 2;
  int32_t y = 232;
  if (page_ == kModeSolo) {
    p.Tiles(16, 32, {hole, block, -1, block, hole});
    p.Lines(34, {"A key moves a BLOCK, not the hole: the block", "beside the hole slides into it. Left slides the",
                 "block right of the hole to the left."});
    // Twins beside walls: the walls above the pair break with it.
    p.Tiles(16, 78, {kWall, kWall, -1, kEmpty, kEmpty});
    p.Tiles(16, 118, {24, 24});
    p.Tiles(124, 118, {kEmpty, kEmpty});
    p.Lines(82, {"WALLS (top left) cannot be moved. Two twin", "blocks that come to rest side by side VANISH,",
                 "and the walls touching them break a moment", "later: the only way through a wall."});
    // The ring: the bottom row comes back at the top one turn later.
    p.Ring(16, 162, hole);
    p.Lines(164, {"The well is a RING and scrolls down: a row carried", "out at the bottom comes back at the top. GOAL",
                  "blocks wait up there. Your hole must never be", "carried out at the bottom: that loses the stage."});
    p.Say(16, 230, {{"The plan: ", kTitle, kSmallBold}, {"bring twins together "}, {"beside a wall", kKey},
                    {" to break it, then reach the "}, {"GOAL", kKey}, {" row."}});
    y = 248;
  } else {
    p.Tiles(16, 36, {hole, block, -1, block, hole});
    p.Lines(38, {"A key moves a BLOCK, not the hole: the block", "beside the hole slides into it. Left slides the",
                 "block right of the hole to the left."});
    p.Tiles(16, 86, {3, 3, -1, 13, 13});
    p.Lines(88, {"Your blocks beside their twins LOCK: walls your", "opponent's hole cannot enter. Blocks of the other",
                 "player's colours can be pushed but never lock."});
    if (page_ == kModeWall) {
      p.Tiles(16, 136, {33, -1, 23});
      p.Lines(138, {"Your matches FREE the opponent's locked blocks", "that touch them: they become ordinary blocks.",
                    "Both out at once is a draw."});
    } else {
      p.Tiles(16, 136, {10, 11, 12, 13, 14});
      p.Lines(138, {"BINGO: five of your locked blocks in one row of", "your well (any colours) win at once. Locks free",
                    "the other's as in WALL."});
    }
    p.Lines(188, {"The wells scroll down without end. A hole carried", "out at the bottom loses: the other player wins."});
    p.Tiles(16, 186, {kEmpty, hole, kEmpty});
  }

  // Each player's keys as this keyboard prints them.
  if (page_ == kModeSolo) {
    p.Say(16, y, {{"Keys: ", kTitle, kSmallBold}, {MoveKeys(scene, 1), kKey}, {" move,  "}, {GiveUpKey(scene, 1), kKey},
                  {" gives up,  "}, {"Esc", kKey}, {" menu,  "}, {"Pause", kKey}, {" or "}, {"F1", kKey}, {" pause."}});
  } else {
    p.Say(16, y, {{"Keys: ", kTitle, kSmallBold}, {"left ", kText}, {MoveKeys(scene, 0), kKey}, {" (gives up: "},
                  {GiveUpKey(scene, 0), kKey}, {"),  right "}, {MoveKeys(scene, 1), kKey}, {" (gives up: "},
                  {GiveUpKey(scene, 1), kKey}, {"),  "}, {"Pause", kKey}, {" or "}, {"F1", kKey}, {" pause."}});
  }
  // Up to six lines from here, clear of the footer.
  const int32_t step = page_ == kModeSolo ? kLine : kLine + 1;
  y += step;
  if (scene.pads) {
    p.Say(16, y, {{"Pad: ", kTitle, kSmallBold}, {"D-pad or stick", kKey}, {" moves,  "}, {"A", kKey}, {" or "}, {"Start", kKey},
                  {" = Space,  "}, {"B", kKey}, {" = Esc,  "}, {"Y", kKey}, {" gives up."}});
    y += step;
  }
  p.Say(16, y, {{"Menu: ", kTitle, kSmallBold}, {"Up Down", kKey}, {" line,  "}, {"Left Right", kKey},
                {" value,  "}, {"Space", kKey}, {" starts,  "}, {"C", kKey}, {" computer,  "}, {"L", kKey}, {" its level"},
                {scene.controls ? ",  " : "."}, {scene.controls ? "F2" : "", kKey}, {scene.controls ? " keys." : ""}});
  y += step;
  p.Say(16, y, {{"Quit: ", kTitle, kSmallBold}, {"Esc", kKey}, {" twice on the menu, "}, {"Ctrl+Q", kKey}, {" anywhere.  "},
                {"F11", kKey}, {" fullscreen."}});
  y += step;
  // Only VORLIX has stages to be solved for the player.
  if (page_ == kModeSolo)
    p.Say(16, y, {{"Stuck? ", kTitle, kSmallBold}, {"Start "}, {"vorlix --demo N", kKey}, {" from a terminal to watch stage N solved."}});
  DrawFooter(frame, text, {{"F1", kKey}, {" or "}, {"Esc", kKey}, {" closes    "}, {"Left Right", kKey}, {" other modes"}});
}

}  // namespace vorlix::guide
