// The page's session: the keyboard, pads, replays and the computer through the seam, and the
// composed frame as the canvas's bytes.
#include "web_page.h"

#include <algorithm>
#include <ctime>

namespace vorlix::web {

std::string RecordingHeader(int64_t epochMs) {
  const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return std::string("vorlix " VORLIX_VERSION " session recorded ") + date + " in a web page";
}

WebPage::WebPage(WebStart start)
    : recorder_(RecordingHeader(start.epochMs), [this](const std::string& line) { recording_ += line + '\n'; }),
      memory_(start.replay ? nullptr : start.memory),
      keys_(memory_ ? memory_->settings().keys : settings::DefaultBindings()) {
  seam_.AddObserver(&recorder_);
  if (start.replay) {
    const input::Replay& r = *start.replay;
    seam_.Start(r.seed, r.startDraws, r.startDrawsText);
    replaySource_ = seam_.AddSource("replay");
    seam_.SetOwnerOfAll(*replaySource_);
    input::PostReplay(seam_, r, *replaySource_);
    replayEnd_ = r.end;
    if (start.demo) handOver_.emplace(r, *replaySource_);
  } else {
    seam_.Start(start.epochMs);
  }
  if (memory_) {
    const auto cleared = g_.s.stageClear;
    const auto values = g_.s.optValue;
    memory_->Restore(g_);
    restored_ = cleared != g_.s.stageClear || values != g_.s.optValue;
    start.computer = memory_->settings().computer;
    start.level = memory_->settings().level;
  }
  // The computers' generators read the same clock as the game's seeding, as on the desktop.
  seat_.emplace(seam_, g_, static_cast<computer::Side>(start.computer), start.level, static_cast<uint64_t>(g_.clockBase));
  wasReplaying_ = Replaying();
  if (start.firstVisit) guide_.OpenHelp(Scene());
}

guide::Scene WebPage::Scene() const {
  guide::Scene s = guide::SceneOf(g_);
  s.replay = Replaying();
  s.demo = s.replay && handOver_.has_value();
  for (int well = 0; well < 2; ++well) s.computer[static_cast<size_t>(well)] = computer::Plays(seat_->side(), well);
  s.level = seat_->level();
  for (int a = 0; a < settings::kActionCount; ++a)
    s.labels[static_cast<size_t>(a)] = std::string(settings::NameOfPlace(keys_[static_cast<size_t>(a)]));
  s.pads = !pads_.empty();
  return s;
}

PageGuide::Took WebPage::GuideKey(std::string_view code, bool down, bool repeat) {
  const PageGuide::Took took = guide_.Key(code, down, repeat, Scene(), paused_);
  if (took != PageGuide::Took::No) guideDirty_ = true;
  return took;
}

void WebPage::SetPaused(bool paused) {
  paused_ = paused;
  guideDirty_ = true;
}

// What the page does between advances: a demo's hand-over, and keeping what is saved.
void WebPage::Settle() {
  if (handOver_) handedOver_ = handOver_->Check(seam_, g_);
  // The footer and the markers say who plays: they change when a replay hands over.
  if (const bool replaying = Replaying(); replaying != wasReplaying_) {
    wasReplaying_ = replaying;
    guideDirty_ = true;
  }
  if (memory_) memory_->Watch(g_, static_cast<int>(seat_->side()), seat_->level());
}

void WebPage::Advance(int64_t now) {
  if (now <= g_.win.now()) return;
  Run(now);
  Settle();
}

// The game up to `t`; with the sound on one tick or queued key at a time, each step's cues heard.
void WebPage::Run(int64_t t) {
  if (sound_)
    for (int64_t n = seam_.NextTime(); n >= 0 && n <= t; n = seam_.NextTime()) {
      seat_->AdvanceTo(n);
      Heard();
    }
  seat_->AdvanceTo(t);
  Heard();
}

void WebPage::Heard() {
  if (!sound_) return;
  const cues::Look now = cues::LookAt(g_);
  for (const cues::CueAt& c : cues::Between(look_, now)) heard_.push_back({g_.win.now(), c});
  look_ = now;
}

bool WebPage::Act(int action, bool down, int64_t at, int64_t now) {
  if (action < 0 || action >= settings::kActionCount) return false;
  return Key(down, keys_[static_cast<size_t>(action)], -1, false, at, now);
}

bool WebPage::IsMuteKey(int16_t place, int16_t typed) const { return typed == 'M' && settings::PlayerKeyAt(keys_, place) < 0; }

void WebPage::SetSound(bool on) {
  sound_ = on;
  look_ = cues::LookAt(g_);
  heard_.clear();
}

// Ticks that fell due before an event's stamp come first, as on a loop that never sleeps late.
void WebPage::Catch(int64_t at, int64_t now) {
  if (at > g_.win.now() && at <= now) Advance(at);
}

bool WebPage::Key(bool down, int16_t place, int16_t typed, bool repeat, int64_t at, int64_t now) {
  Catch(at, now);
  // The menu's computer keys, kept from the game while the keyboard has them.
  if (settings::PlayerKeyAt(keys_, place) < 0 && typed >= 0 && seam_.Owns(typed, input::kKeyboard) &&
      seat_->MenuKey(typed, down, repeat)) {
    guideDirty_ = true;
    return true;
  }
  const settings::GameKeys codes = settings::GameKeysAt(keys_, place, typed);
  for (int i = 0; i < codes.count; ++i)
    seam_.Post(input::KeyEvent(g_.win.now(), input::kKeyboard, down ? input::EventKind::Press : input::EventKind::Release, codes.code[i]));
  if (codes.count == 0) return false;
  Run(g_.win.now());
  Settle();
  return true;
}

void WebPage::FocusLost(int64_t at, int64_t now) {
  Catch(at, now);
  seam_.Post(input::KeyEvent(g_.win.now(), input::kKeyboard, input::EventKind::FocusLost));
  Run(g_.win.now());
  Settle();
}

input::SourceId WebPage::PadSource(int32_t pad) {
  for (const auto& [id, source] : pads_)
    if (id == pad) return source;
  return -1;
}

// A pad plays the keys the keyboard may play, taking its share at its first press: none while a
// replay holds them all, all of them again once it has handed them back.
void WebPage::PostPad(const std::vector<pads::KeyChange>& changes) {
  for (const pads::KeyChange& c : changes) {
    const input::SourceId source = PadSource(c.pad);
    if (source < 0) continue;
    if (c.down && !seam_.Owns(c.key, source)) {
      if (!seam_.Owns(c.key, input::kKeyboard)) continue;
      seam_.ShareKey(c.key, source);
    }
    seam_.Post(input::KeyEvent(g_.win.now(), source, c.down ? input::EventKind::Press : input::EventKind::Release, c.key));
  }
  Run(g_.win.now());
  Settle();
}

void WebPage::PadAdded(int32_t pad, int64_t at, int64_t now) {
  if (PadSource(pad) >= 0) return;
  Catch(at, now);
  // Pads keep their keys when the page loses the keyboard: the browser still reports their buttons.
  pads_.emplace_back(pad, seam_.AddSource("pad"));
  guideDirty_ = true;
  PostPad(slots_.Added(pad));
}

void WebPage::PadRemoved(int32_t pad, int64_t at, int64_t now) {
  const input::SourceId source = PadSource(pad);
  if (source < 0) return;
  Catch(at, now);
  PostPad(slots_.Removed(pad));
  pads_.erase(std::find_if(pads_.begin(), pads_.end(), [pad](const auto& p) { return p.first == pad; }));
  guideDirty_ = true;
  seam_.Post(input::KeyEvent(g_.win.now(), source, input::EventKind::Leave));
  Run(g_.win.now());
}

void WebPage::PadButton(int32_t pad, int button, bool down, int64_t at, int64_t now) {
  if (PadSource(pad) < 0 || button < 0 || button >= static_cast<int>(pads::Button::Count)) return;
  Catch(at, now);
  PostPad(slots_.ButtonChanged(pad, static_cast<pads::Button>(button), down));
}

void WebPage::PadAxis(int32_t pad, int axis, int value, int64_t at, int64_t now) {
  if (PadSource(pad) < 0 || (axis != 0 && axis != 1)) return;
  Catch(at, now);
  PostPad(slots_.AxisMoved(pad, axis == 0 ? pads::Axis::LeftX : pads::Axis::LeftY, value));
}

namespace {

void ToRgba(const Surface& from, std::vector<uint8_t>& to) {
  to.resize(from.pixels.size() * 4);
  uint8_t* out = to.data();
  for (const uint32_t p : from.pixels) {
    *out++ = static_cast<uint8_t>(RedOf(p));
    *out++ = static_cast<uint8_t>(GreenOf(p));
    *out++ = static_cast<uint8_t>(BlueOf(p));
    *out++ = 0xFF;
  }
}

}  // namespace

// A timer's tick often presents panels that come out as they were: the canvas is drawn only when
// the picture with the guide over it differs from the one it shows.
bool WebPage::TakeFrame() {
  if (!g_.win.dirty() && !guideDirty_ && !rgba_.empty()) return false;
  if (g_.win.dirty() || frame_.pixels.empty()) {
    g_.win.Compose(frame_);
    g_.win.ClearDirty();
  }
  guideDirty_ = false;
  guide_.Draw(frame_, overlay_, *g_.text, work(g_).surface, Scene(), paused_);
  if (!rgba_.empty() && overlay_.pixels == shown_.pixels) return false;
  shown_.pixels = overlay_.pixels;
  ToRgba(overlay_, rgba_);
  return true;
}

const std::vector<uint8_t>& WebPage::OwnFrame() {
  if (frame_.pixels.empty()) g_.win.Compose(frame_);
  ToRgba(frame_, own_);
  return own_;
}

const std::string& WebPage::Recording() {
  recorder_.Finish(g_.win.now());
  return recording_;
}

std::string WebPage::Caption() const { return computer::Caption(seat_->side(), seat_->level()); }

bool WebPage::Replaying() const {
  if (!replaySource_) return false;
  if (handOver_) return !handedOver_;
  return seam_.now() - seam_.origin() < replayEnd_;
}

}  // namespace vorlix::web
