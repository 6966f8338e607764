// The page's help, hints, markers and pause picture: the browser's keys to the guide's.
#include "web_guide.h"

namespace vorlix::web {
namespace {

bool IsResumeKey(std::string_view code) { return code == "Pause" || code == "Space" || code == "Enter" || code == "NumpadEnter"; }

guide::HelpKey HelpKeyOf(std::string_view code) {
  if (code == "ArrowLeft") return guide::HelpKey::Left;
  if (code == "ArrowRight") return guide::HelpKey::Right;
  if (code == "F1" || code == "Escape" || code == "Space" || code == "Enter" || code == "NumpadEnter") return guide::HelpKey::Close;
  return guide::HelpKey::Other;
}

}  // namespace

// The order of the checks matters. Repeats and releases never count as a press, yet they are still
// taken. For example, F1 down on an unpaused Play screen opens the help and returns Pause, and the
// F1 release that follows returns Yes, so it never reaches the game.
PageGuide::Took PageGuide::Key(std::string_view code, bool down, bool repeat, const guide::Scene& scene, bool paused) {
  const bool press = down && !repeat;
  if (help_.open()) {
    if (press) help_.Press(HelpKeyOf(code));
    return Took::Yes;
  }
  if (press && code == "F1") {
    help_.Open(scene.mode);
    return scene.screen == guide::Screen::Play && !paused ? Took::Pause : Took::Yes;
  }
  // Once paused, every key is taken, including repeats and releases. Only a fresh resume press
  // returns Resume.
  if (paused) return press && IsResumeKey(code) ? Took::Resume : Took::Yes;
  return Took::No;
}

void PageGuide::Draw(const Surface& frame, Surface& shown, const TextRenderer& text, const Surface& sheet,
                     const guide::Scene& scene, bool paused) const {
  // Each call starts over from a fresh copy of the frame. The help hides both the pause picture
  // and the footer.
  shown = frame;
  if (help_.open()) {
    help_.Draw(shown, text, sheet, scene);
    return;
  }
  if (paused) {
    guide::DrawPaused(shown, text, "Pause, Space, Enter or a click resumes    F1 help");
    return;
  }
  const auto marks = guide::Markers(scene);
  for (int well = 0; well < 2; ++well)
    if (!marks[static_cast<size_t>(well)].empty()) guide::DrawMarker(shown, text, well, marks[static_cast<size_t>(well)]);
  guide::DrawFooter(shown, text, guide::FooterHint(scene));
}

}  // namespace vorlix::web
