// What the fuzzer and the corpus replay do with one input to the script runner: keep it off the
// file system and within a bounded virtual time, run it, and judge its outcome.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vorlix::fuzz {

// Virtual time one input may ask for in all its waits together. The language allows a day per
// line, which is 1.7 million play ticks; a fuzzer that ran those would spend its time waiting,
// not exploring, so inputs that wait longer are skipped here rather than limited in the language.
constexpr int64_t kWaitBudgetMs = 60000;

// The input with every argument of a `frame` line replaced by /dev/null, so that no input can write
// a file (the line keeps its argument count, hence its outcome); nullopt when its waits together
// exceed kWaitBudgetMs.
std::optional<std::string> Prepare(const std::string& input);

// Empty when the outcome is one the runner promises: status 0 with nothing on the error stream,
// or status 2 with exactly one "vorlix-script: line N: ..." line naming a line of the input.
// Otherwise what is wrong.
std::string JudgeOutcome(const std::string& input, int status, const std::string& err);

}  // namespace vorlix::fuzz
