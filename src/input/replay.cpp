// A script played back as a source of the input seam.
#include "replay.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "script_language.h"

namespace vorlix::input {

bool ReadReplay(std::istream& in, Replay& replay, int64_t& badLine, std::string& error) {
  replay = Replay{};
  // As in the runner, the game starts at the first line that needs it; seed and random lines
  // before that set up its start.
  bool started = false;
  int64_t t = 0;
  std::string line;
  for (int64_t number = 1; std::getline(in, line); ++number) {
    std::optional<ScriptCommand> c;
    if (!ParseScriptLine(line, c, error)) {
      badLine = number;
      return false;
    }
    if (!c) continue;
    switch (c->op) {
      case ScriptCommand::Op::Seed:
        if (!started) {
          replay.seed = c->number;
        } else {
          Event e = KeyEvent(t, kKeyboard, EventKind::Seed);
          e.seed = c->number;
          replay.events.push_back(e);
        }
        break;
      case ScriptCommand::Op::Random:
        if (!started) {
          replay.startDraws.insert(replay.startDraws.end(), c->draws.begin(), c->draws.end());
          replay.startDrawsText += (replay.startDrawsText.empty() ? "" : " ") + c->text;
        } else {
          Event e = KeyEvent(t, kKeyboard, EventKind::Random);
          e.draws = c->draws;
          e.drawsText = c->text;
          replay.events.push_back(e);
        }
        break;
      case ScriptCommand::Op::Down:
      case ScriptCommand::Op::Up:
        started = true;
        replay.events.push_back(KeyEvent(t, kKeyboard, c->op == ScriptCommand::Op::Down ? EventKind::Press : EventKind::Release, c->key));
        break;
      case ScriptCommand::Op::Wait:
        started = true;
        t += c->number;
        break;
      case ScriptCommand::Op::State:
      case ScriptCommand::Op::Frame: started = true; break;
    }
  }
  if (in.bad()) {
    badLine = 0;
    error = "the script cannot be read";
    return false;
  }
  replay.end = t;
  return true;
}

void PostReplay(InputSeam& seam, const Replay& replay, SourceId source) {
  for (Event e : replay.events) {
    e.at += seam.origin();
    e.source = source;
    seam.Post(std::move(e));
  }
  seam.Post(KeyEvent(seam.origin() + replay.end, source, EventKind::Leave));
}

bool ReadPlayersReplay(const std::string& text, Replay& replay, std::string& problem) {
  std::istringstream in(text);
  int64_t line = 0;
  std::string reason;
  if (!ReadReplay(in, replay, line, reason)) {
    problem = "line " + std::to_string(line) + ": " + reason;
    return false;
  }
  const bool pressesAKey = std::any_of(replay.events.begin(), replay.events.end(), [](const Event& e) { return e.kind == EventKind::Press; });
  if (pressesAKey) return true;
  problem = text.empty() ? "the file is empty, so there is nothing to replay" : "no key is pressed in it, so there is nothing to replay";
  return false;
}

}  // namespace vorlix::input
