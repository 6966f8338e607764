// The footer's line and the wells' markers for each screen.
#include "hints.h"

namespace vorlix::guide {
namespace {

using settings::Action;

// Key and what it does, in turn; the keys stand out.
std::vector<Part> Line(std::initializer_list<std::pair<std::string, std::string>> pairs) {
  std::vector<Part> parts;
  for (const auto& [key, words] : pairs) {
    if (!parts.empty()) parts.push_back({"    "});
    if (!key.empty()) parts.push_back({key + " ", kKey});
    parts.push_back({words});
  }
  return parts;
}

std::string Label(const Scene& s, Action a) { return s.labels[static_cast<size_t>(a)]; }

// What each of the menu's lines means, as its name alone does not say.
constexpr const char* kMenuLines[7] = {
    "",
    "Mode: V alone, W WALL or B BINGO for two",
    "Block type: the look of the tiles, 1 to 3",
    "Stage: which of the 20 stages V plays",
    "Setting: how many blocks, 16 to 39",
    "Select: how many colours, 1 to 8",
    "Speed: 1 is the fastest, 9 the slowest",
};

}  // namespace

Scene SceneOf(const Game& g) {
  Scene s;
  s.screen = g.win.timer(Timer1).interval != 0 ? Screen::Play
             : g.win.timer(Timer2).interval != 0 ? Screen::Result
                                                  : Screen::Menu;
  s.mode = g.s.optValue[1];
  s.outcome = g.s.gameState;
  s.stage = g.s.optValue[3];
  s.menuLine = g.s.menuCursor;
  // The result screen's first tick turns the end code into 99, recording the winner; a cleared stage
  // has player 1 win, and the stage has been advanced by then (20 goes round to 1).
  if (s.screen == Screen::Result && s.mode == kModeSolo) {
    s.cleared = g.s.gameState == 5 || (g.s.gameState == 99 && g.s.curPlayer == 1);
    s.nextStage = !s.cleared ? s.stage : g.s.gameState == 5 ? static_cast<int16_t>(s.stage < 20 ? s.stage + 1 : 1) : s.stage;
  }
  return s;
}

bool TwoPlayer(const Scene& s) { return s.mode != kModeSolo; }

std::string MoveKeys(const Scene& s, int well) {
  const int base = well == 0 ? static_cast<int>(Action::LeftUp) : static_cast<int>(Action::RightUp);
  // Actions run up, down, left, right; the keys are told up, left, right, down, as on the keyboard.
  const std::string up = s.labels[base], down = s.labels[base + 1], left = s.labels[base + 2], right = s.labels[base + 3];
  if (up == "Up" && down == "Down" && left == "Left" && right == "Right") return "arrows";
  return up + " " + left + " " + right + " " + down;
}

std::string GiveUpKey(const Scene& s, int well) { return Label(s, well == 0 ? Action::LeftGiveUp : Action::RightGiveUp); }

std::vector<Part> FooterHint(const Scene& s) {
  if (s.watching) return Line({{"", "Watching: the keys do nothing"}, {"", s.netStatus}});
  if (s.replay || s.demo) {
    const std::string what = s.demo ? "Demo: watch; the keyboard takes over once the stage is cleared"
                                    : "Replay: the keyboard takes over where it ends";
    return s.network ? Line({{"", what}}) : Line({{"", what}, {"Pause", "pause"}, {"F1", "help"}});
  }
  switch (s.screen) {
    case Screen::Menu: {
      if (s.quitAsked) return Line({{"Esc", "again quits"}, {"", "any other key stays"}});
      const char* line = kMenuLines[s.menuLine >= 1 && s.menuLine <= 6 ? s.menuLine : 1];
      // F2 (the keys) is named in the help: with it the longest lines would not fit.
      return Line({{"", line}, {"Left Right", "change"}, {"Space", "starts"}, {"F1", "help"}});
    }
    case Screen::Result:
      if (TwoPlayer(s)) return Line({{"Space", "next game"}, {"Esc", "menu"}, {"F1", "help"}});
      if (!s.cleared) return Line({{"Space", "try again"}, {"Esc", "menu"}, {"F1", "help"}});
      return Line({{"Space", s.nextStage == 1 ? "back to stage 1" : "next stage"}, {"Esc", "menu"}, {"F1", "help"}});
    case Screen::Play: break;
  }
  if (s.network) {
    // Both sets of keys steer this machine's player; there is no pause in a game two machines share.
    return Line({{MoveKeys(s, 0) + " or " + MoveKeys(s, 1), "move"}, {GiveUpKey(s, 0) + " or " + GiveUpKey(s, 1), "gives up"},
                 {"Esc", "menu"}, {"", s.netStatus}});
  }
  if (!TwoPlayer(s))
    return Line({{MoveKeys(s, 1), "slide a block into the hole"}, {GiveUpKey(s, 1), "gives up"}, {"Esc", "menu"}, {"Pause", "pause"}, {"F1", "help"}});
  if (s.computer[0] && s.computer[1]) return Line({{"", "Computer against computer"}, {"Esc", "ends it"}, {"Pause", "pause"}, {"F1", "help"}});
  if (s.computer[0] || s.computer[1]) {
    const int you = s.computer[0] ? 1 : 0;
    return Line({{MoveKeys(s, you), "move"}, {GiveUpKey(s, you), "gives up"}, {"Esc", "menu"}, {"Pause", "pause"}, {"F1", "help"}});
  }
  return Line({{MoveKeys(s, 0) + " / " + MoveKeys(s, 1), "move"}, {GiveUpKey(s, 0) + " / " + GiveUpKey(s, 1), "give up"},
               {"Esc", "menu"}, {"Pause", "pause"}, {"F1", "help"}});
}

std::array<std::string, 2> Markers(const Scene& s) {
  std::array<std::string, 2> marks;
  if (s.screen == Screen::Menu) {
    // The computer's choice, over the well it will play once a two-player game starts.
    if (!TwoPlayer(s) || s.replay || s.network) return marks;
    for (int well = 0; well < 2; ++well)
      if (s.computer[static_cast<size_t>(well)]) marks[static_cast<size_t>(well)] = "CPU " + std::to_string(s.level);
    return marks;
  }
  for (int well = 0; well < 2; ++well) {
    // The single-player game has one well, the right one; the left shows the stage's picture.
    if (!TwoPlayer(s) && well == 0) continue;
    std::string& m = marks[static_cast<size_t>(well)];
    if (s.watching) m = "WATCHING";
    else if (s.demo) m = "DEMO";
    else if (s.replay) m = "REPLAY";
    else if (s.network && !s.peerLeft) m = well == s.ownWell ? "YOU" : "PEER";
    else if (TwoPlayer(s) && s.computer[static_cast<size_t>(well)]) m = "CPU " + std::to_string(s.level);
  }
  return marks;
}

}  // namespace vorlix::guide
