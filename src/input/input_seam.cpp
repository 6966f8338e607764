// The input seam: queued events applied between timer ticks, key ownership and held keys.
#include "input_seam.h"

#include <algorithm>

#include "driver.h"
#include "screens.h"

namespace vorlix::input {
namespace {

// Owners is a uint64_t, so a source id must be below 64, which kMaxSources keeps.
constexpr uint64_t Bit(SourceId s) { return uint64_t{1} << s; }

}  // namespace

// All 64 slots exist from the start but only the keyboard's is alive; every key's owner set begins
// as the keyboard's bit alone.
InputSeam::InputSeam(Game& g) : g_(g), sources_(kMaxSources), owners_(kKeyCount, Bit(kKeyboard)) {
  sources_[kKeyboard].alive = true;
  sources_[kKeyboard].name = "keyboard";
  sources_[kKeyboard].options.followsFocus = true;
}

// Seeding at virtual time t reads clockBase + t, i.e. clockReading plus the ms since start. For
// example, now 500 and reading 10000 give clockBase 9500. Draws are queued and observers told
// before Form_Load runs.
void InputSeam::Start(int64_t clockReading, const std::vector<float>& queued, const std::string& queuedText) {
  origin_ = g_.win.now();
  g_.clockBase = clockReading - origin_;
  for (const float v : queued) g_.rng.Queue(v);
  for (Observer* o : observers_) o->Started(origin_, clockReading, queued, queuedText);
  Form_Load(g_);
}

// Reuses the first dead slot, returning -1 once all 64 are alive. Leave clears a dead id's owner
// bits, so the new source owns nothing.
SourceId InputSeam::AddSource(const std::string& name, SourceOptions options) {
  for (SourceId s = 0; s < kMaxSources; ++s) {
    if (sources_[s].alive) continue;
    sources_[s] = Source{true, name, options, {}};
    return s;
  }
  return -1;
}

bool InputSeam::Alive(SourceId source) const { return Valid(source); }

// A function-local static keeps the returned reference valid for an unknown source.
const std::string& InputSeam::Name(SourceId source) const {
  static const std::string kNone;
  return Valid(source) ? sources_[source].name : kNone;
}

// An invalid key or dead source changes nothing. Making a source the owner again drops only the
// other owners.
void InputSeam::SetOwner(int16_t key, SourceId source) {
  if (!ValidKey(key) || !Valid(source)) return;
  const Owners before = owners_[key];
  owners_[key] = Bit(source);
  // The old owners let go only now, so a key held by the old and the new owner stays held.
  for (SourceId s = 0; s < kMaxSources; ++s)
    if ((before & Bit(s)) && s != source) LetGo(s, key);
}

void InputSeam::SetOwnerOfAll(SourceId source) {
  for (int16_t k = 0; k < kKeyCount; ++k) SetOwner(k, source);
}

// Adds an owner without touching what anyone holds.
void InputSeam::ShareKey(int16_t key, SourceId source) {
  if (ValidKey(key) && Valid(source)) owners_[key] |= Bit(source);
}

bool InputSeam::Owns(int16_t key, SourceId source) const {
  return ValidKey(key) && Valid(source) && (owners_[key] & Bit(source));
}

bool InputSeam::HeldBy(int16_t key, SourceId source) const {
  return ValidKey(key) && Valid(source) && sources_[source].held[key];
}

bool InputSeam::Held(int16_t key) const {
  if (!ValidKey(key)) return false;
  for (const Source& s : sources_)
    if (s.alive && s.held[key]) return true;
  return false;
}

// Past-stamped events are not clamped here; AdvanceTo applies them at the current time.
void InputSeam::Post(Event e) {
  // After every queued event of the same time or earlier: equal times keep their posting order.
  const auto at = std::upper_bound(queue_.begin(), queue_.end(), e.at,
                                   [](int64_t t, const Event& q) { return t < q.at; });
  queue_.insert(at, std::move(e));
}

// Events are taken from the front of a vector, so each one costs a shift of the rest.
void InputSeam::AdvanceTo(int64_t until) {
  until = std::max(until, g_.win.now());
  while (!queue_.empty() && queue_.front().at <= until) {
    const Event e = std::move(queue_.front());
    queue_.erase(queue_.begin());
    // Ticks due at the event's own time run before it.
    if (e.at > g_.win.now()) vorlix::AdvanceTo(g_, e.at);
    Apply(e);
  }
  vorlix::AdvanceTo(g_, until);
}

// A queued event stamped in the past counts as due now; with an empty queue, the tick time
// (possibly -1) is returned as is.
int64_t InputSeam::NextTime() const {
  const int64_t tick = NextTickTime(g_);
  if (queue_.empty()) return tick;
  const int64_t event = std::max(queue_.front().at, g_.win.now());
  return tick < 0 ? event : std::min(tick, event);
}

int64_t InputSeam::now() const { return g_.win.now(); }

void InputSeam::RemoveObserver(Observer* o) { observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end()); }

// Press and Release from a dead source, or one not owning the key, are dropped without any trace.
void InputSeam::Apply(const Event& e) {
  switch (e.kind) {
    case EventKind::Press:
      if (Valid(e.source) && Owns(e.key, e.source)) Press(e.source, e.key);
      break;
    case EventKind::Release:
      if (Valid(e.source) && Owns(e.key, e.source)) LetGo(e.source, e.key);
      break;
    case EventKind::FocusLost:
      for (SourceId s = 0; s < kMaxSources; ++s) {
        if (!sources_[s].alive || !sources_[s].options.followsFocus) continue;
        for (int16_t k = 0; k < kKeyCount; ++k)
          if (sources_[s].held[k]) LetGo(s, k);
      }
      break;
    case EventKind::Leave:
      // The keyboard never leaves, so every key always has an owner to fall back to.
      if (Valid(e.source) && e.source != kKeyboard) Leave(e.source);
      break;
    case EventKind::Seed:
      // Re-bases the clock so that seeding at virtual time t reads e.seed + (t - origin).
      g_.clockBase = e.seed - origin_;
      Notify(ChangeOf(Change::Kind::Seed, e.source, 0, e.seed));
      break;
    case EventKind::Random:
      for (const float v : e.draws) g_.rng.Queue(v);
    {
      Change c = ChangeOf(Change::Kind::Random, e.source);
      c.draws = e.draws;
      c.drawsText = e.drawsText;
      Notify(c);
    }
      break;
  }
}

// The source's bit is set even when another holder already has the key, so this source's own later
// release is honoured.
void InputSeam::Press(SourceId source, int16_t key) {
  const bool wasHeld = Held(key);
  sources_[source].held[key] = true;
  if (wasHeld) return;
  Form_KeyDown(g_, key);
  Notify(ChangeOf(Change::Kind::Down, source, key));
}

void InputSeam::LetGo(SourceId source, int16_t key) {
  if (!sources_[source].held[key]) return;
  sources_[source].held[key] = false;
  // Another holder still has the key, so the game sees no release yet.
  if (Held(key)) return;
  Form_KeyUp(g_, key);
  Notify(ChangeOf(Change::Kind::Up, source, key));
}

// Keys are let go before the owner bit is cleared; Source{} marks the slot dead and empties its
// held set.
void InputSeam::Leave(SourceId source) {
  for (int16_t k = 0; k < kKeyCount; ++k) {
    LetGo(source, k);
    owners_[k] &= ~Bit(source);
    if (owners_[k] == 0) owners_[k] = Bit(kKeyboard);
  }
  sources_[source] = Source{};
  // A later source may get this id: nothing the old one posted may reach the game as its.
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Event& e) { return e.source == source; }),
               queue_.end());
}

// Stamped with the current virtual time, not the event's, since past events are applied now.
Change InputSeam::ChangeOf(Change::Kind kind, SourceId source, int16_t key, int64_t seed) const {
  Change c;
  c.at = now();
  c.source = source;
  c.kind = kind;
  c.key = key;
  c.seed = seed;
  return c;
}

void InputSeam::Notify(const Change& c) {
  for (Observer* o : observers_) o->Applied(c);
}

}  // namespace vorlix::input
