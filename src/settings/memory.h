// What the game remembers between runs, where it meets the game: restored once right after
// Form_Load, and watched after every advance for what to keep.
//
//   Store store(*files, PrintWarning);
//   seam.Start(clockReading);                 // Form_Load
//   Memory memory(store);
//   memory.Restore(g);                        // cleared stages in the title's ring, the menu's values
//   ...after every advance: memory.Watch(g, wells, level);
//   memory.settings().fullscreen = true;
//   memory.SaveSettings();
//
// Rules:
// - Restore changes the game only as far as the files say: with no files (or a closed store) the game
//   is exactly as Form_Load left it. It sets the cleared stages and prints the ring as a return to the
//   menu would, and sets the menu's values, which its first tick shows.
// - Watch saves the progress the moment a stage is cleared (stages cleared on earlier runs are kept,
//   whether or not they were restored), and the menu's values and the computer's choice at each
//   start of a game.
#pragma once
#include "game.h"
#include "store.h"

namespace vorlix::settings {

class Memory {
 public:
  explicit Memory(Store& store) : store_(store), settings_(store.settings()), progress_(store.progress()) {}

  void Restore(Game& g) const;
  // After every advance of the game: `wells` and `level` are the computer player's choice now.
  void Watch(const Game& g, int wells, int level);

  Settings& settings() { return settings_; }
  void SaveSettings() { store_.Save(settings_); }
  // No settings file was there at start: the first run here.
  bool firstRun() const { return store_.firstRun(); }
  // Writes the settings file even when nothing differs from the defaults, so that the next start
  // is no first run.
  void SaveSettingsNow() { store_.SaveNow(settings_); }

 private:
  Store& store_;
  Settings settings_;
  Progress progress_;
  bool playing_ = false;
};

}  // namespace vorlix::settings
