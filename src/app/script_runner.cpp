// The headless runner: each line of a script read, checked and run on the virtual clock.
#include "script_runner.h"

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bmp.h"
#include "driver.h"
#include "screens.h"
#include "script_language.h"
#include "state_json.h"

namespace vorlix {
namespace {

using input::ScriptCommand;

struct BadLine {
  std::string what;
};

class Runner {
 public:
  Runner(std::ostream& out) : out_(out) {}

  void Run(const ScriptCommand& c) {
    switch (c.op) {
      case ScriptCommand::Op::Seed:
        seed_ = c.number;
        if (game_) game_->clockBase = seed_;
        break;
      case ScriptCommand::Op::Random:
        pending_.insert(pending_.end(), c.draws.begin(), c.draws.end());
        if (game_) Flush();
        break;
      case ScriptCommand::Op::Down: Form_KeyDown(Started(), c.key); break;
      case ScriptCommand::Op::Up: Form_KeyUp(Started(), c.key); break;
      case ScriptCommand::Op::Wait: {
        Game& g = Started();
        AdvanceTo(g, g.win.now() + c.number);
        break;
      }
      case ScriptCommand::Op::State:
        out_ << StateJson(Started()) << '\n';
        out_.flush();
        break;
      case ScriptCommand::Op::Frame: {
        Game& g = Started();
        Surface frame;
        g.win.Compose(frame);
        if (!WriteBmp24(frame, c.text)) throw BadLine{"cannot write the frame to '" + c.text + "'"};
        break;
      }
    }
  }

 private:
  Game& Started() {
    if (!game_) {
      game_ = std::make_unique<Game>();
      game_->clockBase = seed_;
      Flush();
      Form_Load(*game_);
    }
    return *game_;
  }

  void Flush() {
    for (const float v : pending_) game_->rng.Queue(v);
    pending_.clear();
  }

  std::ostream& out_;
  std::unique_ptr<Game> game_;
  int64_t seed_ = 1;
  std::vector<float> pending_;
};

}  // namespace

int RunScript(std::istream& in, std::ostream& out, std::ostream& err) {
  Runner runner(out);
  std::string line;
  for (int64_t number = 1; std::getline(in, line); ++number) {
    std::optional<ScriptCommand> command;
    std::string error;
    try {
      if (!input::ParseScriptLine(line, command, error)) throw BadLine{error};
      if (command) runner.Run(*command);
    } catch (const BadLine& bad) {
      out.flush();
      err << "vorlix-script: line " << number << ": " << bad.what << '\n';
      return 2;
    }
  }
  if (in.bad()) {
    err << "vorlix-script: line 0: the script cannot be read\n";
    return 2;
  }
  return 0;
}

}  // namespace vorlix
