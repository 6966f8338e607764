// The page's saved settings and progress: the store's texts kept in the browser's localStorage.
//
//   settings::Store store(WebShelf(), WebNames(), warn);   // "vorlix.settings", "vorlix.progress"
//   WebMemory kept;                                        // the same, for all the page's sessions
//   WebStart start{.memory = &kept.memory()};
//
// Rules: a name is a localStorage key; each read, write or setting aside is one call of the
// browser's, so it happens whole or not at all. A browser that keeps no storage for the page (a
// blocked or full one) is a text that cannot be read or written, which the store tells once and the
// game plays on. The store's own rules (damaged texts set aside as NAME.damaged, defaults for what
// cannot be read) are the desktop's.
#pragma once
#include <memory>
#include <string>

#include "memory.h"
#include "store.h"

namespace vorlix::web {

std::unique_ptr<settings::Shelf> WebShelf();
settings::Files WebNames();

// What the page keeps across its sessions: the store on localStorage, read once, and what it told.
class WebMemory {
 public:
  WebMemory();
  WebMemory(const WebMemory&) = delete;
  WebMemory& operator=(const WebMemory&) = delete;
  settings::Memory& memory() { return memory_; }
  // True once, for the first session of a first visit (no settings were kept): its help opens, and
  // the settings are written so that the next visit is none.
  bool TakeFirstVisit();
  // The store's warnings so far, one a line.
  const std::string& warnings() const { return warnings_; }

 private:
  std::string warnings_;
  settings::Store store_;
  settings::Memory memory_;
  bool visited_ = false;
};

}  // namespace vorlix::web
