// The help's pages: the move, each mode's aim, the keys, the demos.
#include "help.h"

#include "cell_codes.h"
#include "tile_copy.h"

namespace vorlix::guide {
namespace {

constexpr const char* kModeNames[3] = {"VORLIX", "WALL", "BINGO"};
constexpr int32_t kTextLeft = 240, kLine = 15;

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
  void Lines(int32_t y, std::initializer_list<std::string> lines) {
    for (const std::string& l : lines) {
      DrawText(frame_, text_, kSmall, kText, kTextLeft, y, l);
      y += kLine;
    }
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
  p.Tiles(16, 36, {hole, block, -1, block, hole});
  p.Lines(38, {"A key moves a BLOCK, not the hole: the block", "beside the hole slides into it. Left slides the",
               "block right of the hole to the left."});

  if (page_ == kModeSolo) {
    p.Tiles(16, 86, {kGoal, kGoal, kGoal});
    p.Lines(88, {"GOAL blocks wait at the top of each stage.", "Slide one of them, and the stage is cleared.",
                 "Stages cleared light up in the ring on the title."});
    p.Tiles(16, 136, {24, 24, -1, kEmpty, kEmpty});
    p.Lines(138, {"Blocks that come to rest beside their twins", "VANISH, and the walls touching them break",
                  "a moment later. Walls cannot be moved."});
  } else {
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
  }
  p.Lines(188, {"The wells scroll down without end. A hole carried",
                page_ != kModeSolo ? "out at the bottom loses: the other player wins." : "out at the bottom loses the stage."});
  p.Tiles(16, 186, {kEmpty, hole, kEmpty});

  // Each player's keys as this keyboard prints them.
  int32_t y = 232;
  if (page_ == kModeSolo) {
    p.Say(16, y, {{"Keys: ", kTitle, kSmallBold}, {MoveKeys(scene, 1), kKey}, {" move,  "}, {GiveUpKey(scene, 1), kKey},
                  {" gives up,  "}, {"Esc", kKey}, {" menu,  "}, {"Pause", kKey}, {" or "}, {"F1", kKey}, {" pause."}});
  } else {
    p.Say(16, y, {{"Keys: ", kTitle, kSmallBold}, {"left ", kText}, {MoveKeys(scene, 0), kKey}, {" (gives up: "},
                  {GiveUpKey(scene, 0), kKey}, {"),  right "}, {MoveKeys(scene, 1), kKey}, {" (gives up: "},
                  {GiveUpKey(scene, 1), kKey}, {"),  "}, {"Pause", kKey}, {" or "}, {"F1", kKey}, {" pause."}});
  }
  y += kLine + 2;
  if (scene.pads) {
    p.Say(16, y, {{"Pad: ", kTitle, kSmallBold}, {"D-pad or stick", kKey}, {" moves,  "}, {"A", kKey}, {" or "}, {"Start", kKey},
                  {" = Space,  "}, {"B", kKey}, {" = Esc,  "}, {"Y", kKey}, {" gives up."}});
    y += kLine + 2;
  }
  p.Say(16, y, {{"Menu: ", kTitle, kSmallBold}, {"Up Down", kKey}, {" line,  "}, {"Left Right", kKey},
                {" value,  "}, {"Space", kKey}, {" starts,  "}, {"C", kKey}, {" computer,  "}, {"L", kKey}, {" its level"},
                {scene.controls ? ",  " : "."}, {scene.controls ? "F2" : "", kKey}, {scene.controls ? " keys." : ""}});
  y += kLine + 2;
  p.Say(16, y, {{"Stuck? ", kTitle, kSmallBold}, {"Start "}, {"vorlix --demo N", kKey}, {" from a terminal to watch stage N solved."}});
  y += kLine + 2;
  p.Say(16, y, {{"Network ", kTitle, kSmallBold}, {"play ("}, {"--host", kKey}, {", "}, {"--join", kKey},
                {") cannot be paused;  "}, {"F11", kKey}, {" fullscreen."}});
  DrawFooter(frame, text, {{"F1", kKey}, {" or "}, {"Esc", kKey}, {" closes    "}, {"Left Right", kKey}, {" other modes"}});
}

}  // namespace vorlix::guide
