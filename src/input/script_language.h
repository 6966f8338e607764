// The script language of vorlix-script and of recorded sessions: one command per line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlix::input {

constexpr int64_t kLongestWait = 86400000;

struct ScriptCommand {
  enum class Op : uint8_t { Seed, Random, Down, Up, Wait, State, Frame };
  Op op = Op::Wait;
  int64_t number = 0;  // Seed: the clock reading; Wait: milliseconds
  int16_t key = 0;     // Down, Up
  std::vector<float> draws;  // Random
  std::string text;          // Frame: the path; Random: the numbers as written
};

// A line split into its words as the language reads it: at white space.
std::vector<std::string> ScriptWords(const std::string& line);

// One line of a script. False for a bad line, with `error` saying why; true otherwise, with no
// command for a blank or comment line.
bool ParseScriptLine(const std::string& line, std::optional<ScriptCommand>& command, std::string& error);

// The name a script gives a key code: its name in the key table (Escape, Space, the arrows, a
// capital letter), else its decimal code.
std::string ScriptKeyName(int16_t key);

}  // namespace vorlix::input
