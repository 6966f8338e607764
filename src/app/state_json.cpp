// Writes every field of the state record under its own name, with the start-up permutation, the
// virtual time, the timers, and which panels and labels show what.
#include "state_json.h"

#include <sstream>

namespace vorlix {
namespace {

// A small JSON writer. fresh_ is true right after an opening bracket or a key's colon, so the next
// value is written without a comma in front of it.
class Json {
 public:
  void Key(const std::string& name) {
    Separate();
    String(name);
    out_ << ':';
    fresh_ = true;
  }
  void Open(char bracket) {
    Separate();
    out_ << bracket;
    fresh_ = true;
  }
  // Close writes no comma of its own. It clears fresh_ so that whatever follows the closed array
  // or object gets one.
  void Close(char bracket) {
    out_ << bracket;
    fresh_ = false;
  }
  void Number(int64_t v) {
    Separate();
    out_ << v;
  }
  void Bool(bool v) {
    Separate();
    out_ << (v ? "true" : "false");
  }
  void Text(const std::string& s) {
    Separate();
    String(s);
  }
  template <typename Array>
  void Numbers(const Array& values) {
    Open('[');
    for (const auto v : values) Number(static_cast<int64_t>(v));
    Close(']');
  }
  std::string str() const { return out_.str(); }

 private:
  // For example, Open('['), Number(1), Number(2), Close(']') writes [1,2].
  void Separate() {
    if (!fresh_) out_ << ',';
    fresh_ = false;
  }
  void String(const std::string& s) {
    out_ << '"';
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') out_ << '\\' << ch;
      else if (c < 0x20) {
        static const char* hex = "0123456789abcdef";
        out_ << "\\u00" << hex[c >> 4] << hex[c & 15];
      } else {
        out_ << ch;
      }
    }
    out_ << '"';
  }

  std::ostringstream out_;
  bool fresh_ = true;
};

}  // namespace

// Fields are written in a fixed order on one line. The board is an array of rows, each an array of
// numbers.
std::string StateJson(Game& g) {
  const GameState& s = g.s;
  Json j;
  j.Open('{');
  j.Key("board");
  j.Open('[');
  for (const auto& row : s.board) j.Numbers(row);
  j.Close(']');
  j.Key("rowMap"); j.Numbers(s.rowMap);
  j.Key("ringTop"); j.Number(s.ringTop);
  j.Key("scrollPos"); j.Number(s.scrollPos);
  j.Key("scrollStep"); j.Number(s.scrollStep);
  j.Key("scrollDelay"); j.Number(s.scrollDelay);
  j.Key("scrollCount"); j.Number(s.scrollCount);
  j.Key("posX"); j.Numbers(s.posX);
  j.Key("posY"); j.Numbers(s.posY);
  j.Key("slideX"); j.Numbers(s.slideX);
  j.Key("slideY"); j.Numbers(s.slideY);
  j.Key("slideStep"); j.Number(s.slideStep);
  j.Key("phase"); j.Numbers(s.phase);
  j.Key("matchDir"); j.Numbers(s.matchDir);
  j.Key("curPlayer"); j.Number(s.curPlayer);
  j.Key("firstPlayer"); j.Number(s.firstPlayer);
  j.Key("score"); j.Numbers(s.score);
  j.Key("gameState"); j.Number(s.gameState);
  j.Key("bingoX"); j.Number(s.bingoX);
  j.Key("bingoDir"); j.Number(s.bingoDir);
  j.Key("optValue"); j.Numbers(s.optValue);
  j.Key("optMin"); j.Numbers(s.optMin);
  j.Key("optMax"); j.Numbers(s.optMax);
  j.Key("optText");
  j.Open('[');
  for (const auto& texts : s.optText) {
    j.Open('[');
    for (const auto& t : texts) j.Text(t);
    j.Close(']');
  }
  j.Close(']');
  j.Key("menuCursor"); j.Number(s.menuCursor);
  j.Key("colourCount"); j.Number(s.colourCount);
  j.Key("blockCount"); j.Number(s.blockCount);
  j.Key("stageMap");
  j.Open('[');
  for (const auto& m : s.stageMap) j.Text(m);
  j.Close(']');
  j.Key("stageClear"); j.Numbers(s.stageClear);
  j.Key("bonusState"); j.Number(s.bonusState);
  j.Key("keyState");
  j.Open('[');
  // Lists the codes of the keys held rather than 256 flags: with keys 37 and 65 down, it writes
  // [37,65].
  for (int k = 0; k < 256; ++k)
    if (s.keyState[k]) j.Number(k);
  j.Close(']');
  j.Key("tileOrder"); j.Numbers(g.tileOrder);
  j.Key("timeMs"); j.Number(g.win.now());
  j.Key("timers");
  j.Open('{');
  // Each of the three timers is written under its fixed name with its interval.
  const char* timerNames[3] = {"Timer1", "Timer2", "Timer3"};
  for (int t = 0; t < 3; ++t) {
    j.Key(timerNames[t]);
    j.Number(g.win.timer(t).interval);
  }
  j.Close('}');
  j.Key("panels");
  j.Open('{');
  for (const Panel& p : g.win.panels()) {
    j.Key(p.name);
    j.Bool(p.visible);
  }
  j.Close('}');
  j.Key("labels");
  j.Open('{');
  for (const Label& l : g.win.labels()) {
    j.Key(l.name);
    j.Open('{');
    j.Key("text"); j.Text(l.text);
    j.Key("visible"); j.Bool(l.visible);
    j.Key("colour");
    j.Open('[');
    // The label's colour is written as [red, green, blue].
    j.Number(RedOf(l.colour));
    j.Number(GreenOf(l.colour));
    j.Number(BlueOf(l.colour));
    j.Close(']');
    j.Close('}');
  }
  j.Close('}');
  j.Close('}');
  return j.str();
}

}  // namespace vorlix
