// The settings and progress files: found through the XDG directories, read and checked once at
// start, written whole or not at all. The one door through which anything saved enters the game.
//
//   std::string why;
//   auto files = FilesFromEnvironment(why);         // $XDG_CONFIG_HOME/vorlix/settings.ini, ...
//   Store store(*files, PrintWarning);              // reads both now; damaged ones told and set aside
//   Settings s = store.settings();                  // what could be read, defaults for the rest
//   s.fullscreen = true;
//   store.Save(s);                                  // temporary file, fsync, rename
//   Store closed;                                   // --fresh, replays, demos, network play
//   Store page(std::move(shelf), {"vorlix.settings", "vorlix.progress"}, warn);   // another Shelf
//
// Rules:
// - Reading: a missing file is the defaults, silently. A file that cannot be read whole (a directory
//   or anything but a plain file in its place, no permission, empty, more than kMaxFile bytes, control
//   bytes of a binary file) gives every default; a readable one with bad lines keeps its good lines. Either
//   way one warning names the file and its first problem, the file is renamed NAME.damaged beside
//   itself, and a sound file with what was kept is written in its place.
// - Writing: to NAME.tmp-PID in the same folder, flushed to the disk, then renamed over NAME, so a
//   reader (another window, the next start, a start after a crash) sees the old file or the new one,
//   never a part. Two windows each write their whole file; the last one wins. Folders are made as
//   needed. A write that fails gives one warning for the whole run, and the game plays on.
// - A closed store reads nothing, writes nothing and says nothing.
// - The rules are the store's; a Shelf only keeps texts by name (files here, the web page's
//   localStorage there), so every front end sets aside and warns alike.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "settings_text.h"

namespace vorlix::settings {

constexpr size_t kMaxFile = 16384;

struct Files {
  std::string settings;  // $XDG_CONFIG_HOME/vorlix/settings.ini, by default ~/.config/vorlix/settings.ini
  std::string progress;  // $XDG_STATE_HOME/vorlix/progress.ini, by default ~/.local/state/vorlix/progress.ini
};

// The files as the environment places them; none, with the reason, when neither XDG_CONFIG_HOME /
// XDG_STATE_HOME nor HOME gives an absolute folder.
std::optional<Files> FilesFromEnvironment(std::string& why);

using Warn = std::function<void(const std::string&)>;
// One line "vorlix: ..." on standard error.
void PrintWarning(const std::string& line);

// Writes `text` to `path` whole or not at all (see the rules above); false with the system's reason.
bool WriteWhole(const std::string& path, const std::string& text, std::string& why);

// Where the texts are kept, by name. Each call does all or nothing.
class Shelf {
 public:
  virtual ~Shelf() = default;
  // True with the whole text; false with `absent` when nothing is kept under the name, else with
  // the problem that stops it being read ("is a folder, not a file", "cannot be read: ...").
  virtual bool Read(const std::string& name, std::string& text, bool& absent, std::string& problem) = 0;
  // Moves what is kept under `name` to `aside`; false with the reason.
  virtual bool SetAside(const std::string& name, const std::string& aside, std::string& why) = 0;
  virtual bool Write(const std::string& name, const std::string& text, std::string& why) = 0;
  // Before reading: clears what a writer stopped half-way left beside `name`.
  virtual void Tidy(const std::string& /*name*/) {}
};

// The files at the paths that name them, written through WriteWhole.
std::unique_ptr<Shelf> FileShelf();

class Store {
 public:
  Store() = default;  // closed
  Store(Files files, Warn warn);  // on the disk
  Store(std::unique_ptr<Shelf> shelf, Files names, Warn warn);

  bool open() const { return open_; }
  // No settings file was there at start: the game has never been played here (or was reset).
  bool firstRun() const { return firstRun_; }
  const Settings& settings() const { return settings_; }
  const Progress& progress() const { return progress_; }

  // Writes the file when the value differs from the last one read or written.
  void Save(const Settings& s);
  void Save(const Progress& p);
  // Writes the settings file whatever it held: a first run leaves the file behind.
  void SaveNow(const Settings& s);

 private:
  template <typename Value>
  void Load(const std::string& path, Value& value, bool& absent, bool& hold);
  void Write(const std::string& path, const std::string& text);

  std::unique_ptr<Shelf> shelf_;
  bool open_ = false, firstRun_ = false, warnedWrite_ = false;
  // A damaged file that could not be set aside is left alone for the whole run.
  bool holdSettings_ = false, holdProgress_ = false;
  Files files_;
  Warn warn_;
  Settings settings_;
  Progress progress_;
};

}  // namespace vorlix::settings
