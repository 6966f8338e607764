// The demos: the embedded scripts looked up by stage, and their hand-over on the result screen.
#include "demos.h"

#include <algorithm>

namespace vorlix::demos {
namespace {

// The result screen waits for Space or Escape: its timer runs and the result has been shown
// (gameState keeps that value on the menu after it).
bool ResultShown(const Game& g) { return g.win.timer(Timer2).interval > 0 && g.s.gameState == 99; }

}  // namespace

std::string_view Script(int stage) {
  for (const auto& [s, text] : Embedded())
    if (s == stage) return text;
  return {};
}

std::vector<int> Stages() {
  std::vector<int> stages;
  for (const auto& entry : Embedded()) stages.push_back(entry.first);
  std::sort(stages.begin(), stages.end());
  return stages;
}

HandOver::HandOver(const input::Replay& replay, input::SourceId source) : end_(replay.end), source_(source) {
  for (const input::Event& e : replay.events)
    if (e.kind == input::EventKind::Press || e.kind == input::EventKind::Release) keysEnd_ = std::max(keysEnd_, e.at);
}

bool HandOver::Check(input::InputSeam& seam, const Game& g) {
  if (done_) return true;
  const int64_t played = seam.now() - seam.origin();
  // Past its end the replay has left by itself, and its id may already belong to a new source.
  if (played >= end_) return done_ = true;
  if (played < keysEnd_ || !ResultShown(g)) return false;
  seam.Post(input::KeyEvent(seam.now(), source_, input::EventKind::Leave));
  seam.AdvanceTo(seam.now());
  return done_ = true;
}

}  // namespace vorlix::demos
