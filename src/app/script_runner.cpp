// The headless runner: each line of a script read, checked and run on the virtual clock.
#include "script_runner.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <iostream>
#include <istream>
#include <new>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bmp.h"
#include "cues.h"
#include "driver.h"
#include "screens.h"
#include "script_language.h"
#include "state_json.h"

namespace vorlix {
namespace {

using input::ScriptCommand;

// Thrown for a script line that cannot be parsed or carried out. RunScript reports it with the
// line's number and exit status 2, while any other exception gives status 1.
struct BadLine {
  std::string what;
};

// Keeps one game across all lines of a script. The game is built by the first command that needs
// it, so Seed and Random lines before that command shape how it starts.
class Runner {
 public:
  Runner(std::ostream& out, const AssetSource& source, bool cues) : out_(out), source_(source), cues_(cues) {}

  // Seed and Random also work before the game exists. The seed is kept and applied when the game
  // is built, and the draws wait in pending_ until then.
  void Run(const ScriptCommand& c) {
    switch (c.op) {
      case ScriptCommand::Op::Seed:
        seed_ = c.number;
        if (game_) game_->clockBase = seed_;
        break;
      case ScriptCommand::Op::Random:
        // Draws are appended, so several Random lines before the start are handed to the game's
        // generator in the order they were written.
        pending_.insert(pending_.end(), c.draws.begin(), c.draws.end());
        if (game_) Flush();
        break;
      case ScriptCommand::Op::Down:
        // Started() builds the game on the first key, before the key is delivered.
        Form_KeyDown(Started(), c.key);
        Heard();
        break;
      case ScriptCommand::Op::Up:
        Form_KeyUp(Started(), c.key);
        Heard();
        break;
      case ScriptCommand::Op::Wait: {
        Game& g = Started();
        // `until` is an absolute time: with now at 500 and a wait of 120, it is 620.
        const int64_t until = g.win.now() + c.number;
        if (cues_) {
          // One tick at a time, so that each tick's cues carry its own time.
          for (int64_t t = NextTickTime(g); t >= 0 && t <= until; t = NextTickTime(g)) {
            AdvanceTo(g, t);
            Heard();
          }
        }
        // After any tick-by-tick stepping, this moves the clock exactly to `until`. A negative
        // next-tick time ends the stepping above.
        AdvanceTo(g, until);
        break;
      }
      case ScriptCommand::Op::State:
        // Flushed so that a reader on the other end of a pipe sees each state line as soon as it
        // is written.
        out_ << StateJson(Started()) << '\n';
        out_.flush();
        break;
      case ScriptCommand::Op::Frame: {
        Game& g = Started();
        Surface frame;
        g.win.Compose(frame);
        // Thrown as BadLine, so a frame that cannot be written is blamed on its line and gives
        // status 2.
        if (!WriteBmp24(frame, c.text)) throw BadLine{"cannot write the frame to '" + c.text + "'"};
        break;
      }
    }
  }

 private:
  // The order matters here. The clock base and the queued draws are set before Form_Load, so that
  // loading already uses them. look_ is taken after loading, so the first Heard() reports only
  // cues that fall after start-up.
  Game& Started() {
    if (!game_) {
      game_ = std::make_unique<Game>(source_);
      game_->clockBase = seed_;
      Flush();
      Form_Load(*game_);
      look_ = cues::LookAt(*game_);
    }
    return *game_;
  }

  // With --cues: a line "cue MS NAME PLACE" for each cue since the last look.
  void Heard() {
    // Every caller has called Started() first, so game_ is set whenever cues are on.
    if (!cues_) return;
    const cues::Look now = cues::LookAt(*game_);
    for (const cues::CueAt& c : cues::Between(look_, now))
      out_ << "cue " << game_->win.now() << ' ' << cues::Info(c.cue).name << ' ' << cues::PlaceName(c.place) << '\n';
    look_ = now;
  }

  void Flush() {
    for (const float v : pending_) game_->rng.Queue(v);
    pending_.clear();
  }

  std::ostream& out_;
  const AssetSource& source_;
  // Null until the first command that needs the game.
  std::unique_ptr<Game> game_;
  int64_t seed_ = 1;
  std::vector<float> pending_;
  const bool cues_;
  // The cue snapshot from the last Heard(), or from start-up.
  cues::Look look_;
};

}  // namespace

int RunScript(std::istream& in, std::ostream& out, std::ostream& err, const AssetSource& source, bool cues) {
  Runner runner(out, source, cues);
  std::string line;
  // Lines are counted from 1, and getline drops the newline.
  for (int64_t number = 1; std::getline(in, line); ++number) {
    std::optional<ScriptCommand> command;
    std::string error;
    try {
      // A line can parse cleanly and still yield no command; then nothing runs.
      if (!input::ParseScriptLine(line, command, error)) throw BadLine{error};
      if (command) runner.Run(*command);
    } catch (const BadLine& bad) {
      // Output is flushed first, so everything printed before the failure comes out ahead of the
      // message.
      out.flush();
      err << "vorlix-script: line " << number << ": " << bad.what << '\n';
      return 2;
    } catch (const std::bad_alloc&) {
      out.flush();
      err << "vorlix-script: out of memory\n";
      return 1;
    } catch (const std::exception& e) {
      out.flush();
      err << "vorlix-script: " << e.what() << '\n';
      return 1;
    }
  }
  // Only a stream error counts as unreadable; reaching the end of the input is the normal finish.
  if (in.bad()) {
    err << "vorlix-script: line 0: the script cannot be read\n";
    return 2;
  }
  return 0;
}

// --cues is recognised only as the first argument. For example, "--cues a.txt" gives argc 3 and
// rest 2, so the path is argv[2]; no arguments at all gives rest 1, so the path is "-".
int ScriptMain(int argc, char** argv, const AssetSource& source) {
  try {
    // --cues, before the script: the sound cues printed as they fall, between the states.
    const bool cues = argc >= 2 && std::string(argv[1]) == "--cues";
    const int rest = argc - (cues ? 1 : 0);
    if (rest > 2) {
      std::cerr << "usage: vorlix-script [--cues] [SCRIPT]\n";
      return 2;
    }
    const std::string path = rest == 2 ? argv[argc - 1] : "-";
    if (path == "-") return RunScript(std::cin, std::cout, std::cerr, source, cues);
    std::ifstream file(path);
    if (!file) {
      std::cerr << "vorlix-script: line 0: cannot read the script '" << path << "'\n";
      return 2;
    }
    return RunScript(file, std::cout, std::cerr, source, cues);
  } catch (const std::bad_alloc&) {
    std::cerr << "vorlix-script: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "vorlix-script: " << e.what() << '\n';
  }
  // Reached only after an exception has been caught.
  return 1;
}

}  // namespace vorlix
