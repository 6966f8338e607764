// localStorage as a shelf of the settings store, through small functions of the page's script.
#include "web_shelf.h"

#include <emscripten.h>

#include <cstdlib>

namespace vorlix::web {
namespace {

// 1 with the text (malloc'ed) in *text, 0 when nothing is kept, -1 when the storage cannot be used.
EM_JS(int, KeptRead, (const char* name, char** text), {
  let value;
  try {
    // Touching window.localStorage can throw where the browser blocks storage, and that becomes
    // -1. On success, the value is copied into a _malloc'ed UTF-8 buffer whose address is written
    // through text, for the caller to free.
    value = window.localStorage.getItem(UTF8ToString(name));
  } catch (e) {
    return -1;
  }
  if (value === null) return 0;
  const size = lengthBytesUTF8(value) + 1;
  const copy = _malloc(size);
  stringToUTF8(value, copy, size);
  HEAPU32[text >> 2] = copy;
  return 1;
});

// setItem runs before removeItem. If the copy is refused, the exception skips the removal, and the
// text stays under its own name.
EM_JS(int, KeptMove, (const char* name, const char* aside), {
  try {
    const storage = window.localStorage;
    storage.setItem(UTF8ToString(aside), storage.getItem(UTF8ToString(name)));
    storage.removeItem(UTF8ToString(name));
    return 1;
  } catch (e) {
    return 0;
  }
});

// A single setItem call. Any exception it throws, for example a full storage, turns into 0.
EM_JS(int, KeptWrite, (const char* name, const char* text), {
  try {
    window.localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
    return 1;
  } catch (e) {
    return 0;
  }
});

class LocalStorage final : public settings::Shelf {
 public:
  bool Read(const std::string& name, std::string& text, bool& absent, std::string& problem) override {
    char* copy = nullptr;
    // absent is true only for 0. For -1 it stays false and problem explains the failure; for 0 and
    // 1 problem is left untouched.
    const int found = KeptRead(name.c_str(), &copy);
    absent = found == 0;
    if (found < 0) problem = "cannot be read: the browser keeps no storage for this page";
    if (found <= 0) return false;
    // The text is copied into the std::string, and then the buffer that KeptRead got from _malloc
    // is released with std::free.
    text = copy;
    std::free(copy);
    return true;
  }
  bool SetAside(const std::string& name, const std::string& aside, std::string& why) override {
    if (KeptMove(name.c_str(), aside.c_str())) return true;
    why = "the browser refused to store it";
    return false;
  }
  bool Write(const std::string& name, const std::string& text, std::string& why) override {
    if (KeptWrite(name.c_str(), text.c_str())) return true;
    why = "the browser refused to store it (its storage is blocked or full)";
    return false;
  }
};

}  // namespace

std::unique_ptr<settings::Shelf> WebShelf() { return std::make_unique<LocalStorage>(); }

settings::Files WebNames() { return {"vorlix.settings", "vorlix.progress"}; }

// The members are built in declaration order: warnings_, then store_, then memory_. So the warning
// callback's target and the store both exist before memory_ is given the store.
WebMemory::WebMemory()
    : store_(WebShelf(), WebNames(), [this](const std::string& line) { warnings_ += line + '\n'; }), memory_(store_) {}

bool WebMemory::TakeFirstVisit() {
  // visited_ makes this return true at most once per WebMemory, even if firstRun() still reports a
  // first run afterwards.
  if (visited_ || !memory_.firstRun()) return false;
  visited_ = true;
  memory_.SaveSettingsNow();
  return true;
}

}  // namespace vorlix::web
