// The functions the page's script calls: one WebPage per session, handed to the script as a handle.
// Times cross as doubles of whole milliseconds; texts as UTF-8 that the page copies at once.
#include <emscripten.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "cue_table.h"
#include "demos.h"
#include "state_json.h"
#include "web_keys.h"
#include "web_page.h"
#include "web_shelf.h"

namespace {

using vorlix::web::WebMemory;
using vorlix::web::WebPage;

int64_t Ms(double t) { return static_cast<int64_t>(std::floor(t)); }

void Tell(char* problem, int size, const std::string& text) {
  if (size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(problem, text.data(), n);
  problem[n] = '\0';
}

// Kept by the page for the text most recently asked for, until the next ask.
const char* Keep(WebPage* page, std::string text) {
  page->scratch() = std::move(text);
  return page->scratch().c_str();
}

}  // namespace

extern "C" {

// What is saved in the browser, read once for all the page's sessions.
EMSCRIPTEN_KEEPALIVE WebMemory* vorlix_memory_open() { return new WebMemory(); }
// What reading or writing it told, one a line.
EMSCRIPTEN_KEEPALIVE const char* vorlix_memory_warnings(WebMemory* kept) { return kept->warnings().c_str(); }

// A session from its start: the demo of `demo` (when nonzero), else `replay` (when not null), else
// the keyboard's game with what `kept` saved (null: a fresh start). Null, with one sentence in
// `problem`, when the demo or replay cannot be played.
EMSCRIPTEN_KEEPALIVE WebPage* vorlix_open(double epochMs, int demo, const char* replay, WebMemory* kept,
                                          char* problem, int problemSize) {
  vorlix::web::WebStart start;
  start.epochMs = Ms(epochMs);
  std::string reason;
  if (demo != 0) {
    const std::string_view script = vorlix::demos::Script(demo);
    vorlix::input::Replay r;
    if (script.empty() || !vorlix::input::ReadPlayersReplay(std::string(script), r, reason)) {
      Tell(problem, problemSize, "There is no demo for stage " + std::to_string(demo) + ".");
      return nullptr;
    }
    start.replay = std::move(r);
    start.demo = true;
  } else if (replay != nullptr) {
    vorlix::input::Replay r;
    if (!vorlix::input::ReadPlayersReplay(replay, r, reason)) {
      Tell(problem, problemSize, reason);
      return nullptr;
    }
    start.replay = std::move(r);
  } else if (kept != nullptr) {
    start.memory = &kept->memory();
    start.firstVisit = kept->TakeFirstVisit();
  }
  return new WebPage(std::move(start));
}

EMSCRIPTEN_KEEPALIVE void vorlix_close(WebPage* page) { delete page; }

// Whether the sound was left on; what was saved is kept for the next visit (a fresh start: on, kept nowhere).
EMSCRIPTEN_KEEPALIVE int vorlix_memory_sound(WebMemory* kept) { return kept->memory().settings().sound ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void vorlix_memory_keep_sound(WebMemory* kept, int on) {
  kept->memory().settings().sound = on != 0;
  kept->memory().SaveSettings();
}

// The cue table: how many cues, and the sound file (sounds/NAME.wav) and name of cue `i`.
EMSCRIPTEN_KEEPALIVE int vorlix_cue_count() { return vorlix::cues::kCueCount; }
EMSCRIPTEN_KEEPALIVE const char* vorlix_cue_sound(int i) { return vorlix::cues::kCueTable.at(static_cast<size_t>(i)).sound; }
EMSCRIPTEN_KEEPALIVE const char* vorlix_cue_name(int i) { return vorlix::cues::kCueTable.at(static_cast<size_t>(i)).name; }

EMSCRIPTEN_KEEPALIVE void vorlix_set_sound(WebPage* page, int on) { page->SetSound(on != 0); }
// 1 when the key at `code` typing `key` is the mute key.
EMSCRIPTEN_KEEPALIVE int vorlix_mute_key(WebPage* page, const char* code, const char* key) {
  return page->IsMuteKey(vorlix::web::PlaceOfCode(code), vorlix::web::TypedKeyOf(key)) ? 1 : 0;
}
// The cues heard since the last call as int32 triples (game ms, cue, place as cues::Place) after
// their count; the page reads them before its next call.
EMSCRIPTEN_KEEPALIVE const int32_t* vorlix_take_cues(WebPage* page) {
  static_assert(sizeof(int32_t) == 4);
  auto& out = page->cueScratch();
  out.assign(1, 0);
  for (const auto& h : page->TakeCues()) {
    out.push_back(static_cast<int32_t>(h.at));
    out.push_back(static_cast<int32_t>(h.cue.cue));
    out.push_back(static_cast<int32_t>(h.cue.place));
  }
  out[0] = static_cast<int32_t>((out.size() - 1) / 3);
  return out.data();
}
// The guide's keys (KeyboardEvent.code): 0 not the guide's, 1 taken, 2 taken and the page pauses
// the game, 3 taken and the page resumes it.
EMSCRIPTEN_KEEPALIVE int vorlix_guide_key(WebPage* page, const char* code, int down, int repeat) {
  return static_cast<int>(page->GuideKey(code, down != 0, repeat != 0));
}
EMSCRIPTEN_KEEPALIVE void vorlix_set_paused(WebPage* page, int paused) { page->SetPaused(paused != 0); }
EMSCRIPTEN_KEEPALIVE int vorlix_help_open(WebPage* page) { return page->helpOpen() ? 1 : 0; }
// The game's own frame (no guide over it), RGBA: for the page's tests.
EMSCRIPTEN_KEEPALIVE const uint8_t* vorlix_own_frame(WebPage* page) { return page->OwnFrame().data(); }
// The stage the menu shows (its demo is the page's "Watch how").
EMSCRIPTEN_KEEPALIVE int vorlix_stage(WebPage* page) { return page->game().s.optValue[3]; }

// A player's action (settings::Action's order) pressed (1) or let go (0) by a touch; 1 when the game took it.
EMSCRIPTEN_KEEPALIVE int vorlix_action(WebPage* page, int action, int down, double at, double now) {
  return page->Act(action, down != 0, Ms(at), Ms(now)) ? 1 : 0;
}
// What the touches need of the screen: the mode (bits 0-3), the menu's timer running (bit 4), the
// play timer running (bit 5), the menu's line (bits 8-11).
EMSCRIPTEN_KEEPALIVE int vorlix_touch_view(WebPage* page) {
  const vorlix::Game& g = page->game();
  return (g.s.optValue[1] & 15) | (g.win.timer(vorlix::Timer3).interval != 0 ? 16 : 0) |
         (g.win.timer(vorlix::Timer1).interval != 0 ? 32 : 0) | ((g.s.menuCursor & 15) << 8);
}
// The game's time of its next tick or queued key, or -1 when nothing is due.
EMSCRIPTEN_KEEPALIVE double vorlix_next_due(WebPage* page) { return static_cast<double>(page->NextDue()); }

EMSCRIPTEN_KEEPALIVE void vorlix_advance(WebPage* page, double now) { page->Advance(Ms(now)); }

// 1 when the game took the key.
EMSCRIPTEN_KEEPALIVE int vorlix_key(WebPage* page, int down, const char* code, const char* key, int repeat, double at, double now) {
  return page->Key(down != 0, vorlix::web::PlaceOfCode(code), vorlix::web::TypedKeyOf(key), repeat != 0, Ms(at), Ms(now)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vorlix_focus_lost(WebPage* page, double at, double now) { page->FocusLost(Ms(at), Ms(now)); }

EMSCRIPTEN_KEEPALIVE void vorlix_pad_added(WebPage* page, int pad, double now) { page->PadAdded(pad, Ms(now), Ms(now)); }
EMSCRIPTEN_KEEPALIVE void vorlix_pad_removed(WebPage* page, int pad, double now) { page->PadRemoved(pad, Ms(now), Ms(now)); }
EMSCRIPTEN_KEEPALIVE void vorlix_pad_button(WebPage* page, int pad, int button, int down, double now) {
  page->PadButton(pad, button, down != 0, Ms(now), Ms(now));
}
EMSCRIPTEN_KEEPALIVE void vorlix_pad_axis(WebPage* page, int pad, int axis, int value, double now) {
  page->PadAxis(pad, axis, value, Ms(now), Ms(now));
}

// The frame's RGBA bytes when it changed since the last call, else null.
EMSCRIPTEN_KEEPALIVE const uint8_t* vorlix_frame(WebPage* page) { return page->TakeFrame() ? page->rgba().data() : nullptr; }

EMSCRIPTEN_KEEPALIVE const char* vorlix_recording(WebPage* page) { return page->Recording().c_str(); }
EMSCRIPTEN_KEEPALIVE const char* vorlix_caption(WebPage* page) { return Keep(page, page->Caption()); }
EMSCRIPTEN_KEEPALIVE const char* vorlix_state(WebPage* page) { return Keep(page, vorlix::StateJson(page->game())); }
EMSCRIPTEN_KEEPALIVE int vorlix_replaying(WebPage* page) { return page->Replaying() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int vorlix_restored(WebPage* page) { return page->restored() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE double vorlix_time(WebPage* page) { return static_cast<double>(page->game().win.now()); }

}  // extern "C"
