// Preparing fuzz inputs for the script runner and judging what it did with them.
#include "script_input.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "script_language.h"

namespace vorlix::fuzz {
namespace {

// The lines as std::getline gives them: split at '\n', without a last empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A wait's milliseconds when the line is one the runner accepts, else 0 (it stops there anyway).
int64_t WaitOf(const std::vector<std::string>& w) {
  if (w.size() != 2 || w[0] != "wait") return 0;
  const char* first = w[1].data();
  const char* end = first + w[1].size();
  if (first != end && *first == '+') ++first;
  int64_t ms = 0;
  const auto [ptr, ec] = std::from_chars(first, end, ms);
  // The runner accepts at most a day per line and stops at any other number.
  if (ec != std::errc() || ptr != end || first == end || ms < 0 || ms > 86400000) return 0;
  return ms;
}

}  // namespace

std::optional<std::string> Prepare(const std::string& input) {
  std::string out;
  int64_t waited = 0;
  std::istringstream in(input);
  for (std::string line; std::getline(in, line);) {
    const auto words = input::ScriptWords(line);  // as the runner reads it
    waited += WaitOf(words);
    if (waited > kWaitBudgetMs) return std::nullopt;
    if (!words.empty() && words[0] == "frame") {
      line = "frame";
      for (size_t i = 1; i < words.size(); ++i) line += " /dev/null";
    }
    out += line;
    out += '\n';
  }
  return out;
}

std::string JudgeOutcome(const std::string& input, int status, const std::string& err) {
  if (status == 0) return err.empty() ? "" : "status 0 with a message: " + err;
  if (status != 2) return "status " + std::to_string(status);
  const std::string prefix = "vorlix-script: line ";
  if (err.compare(0, prefix.size(), prefix) != 0) return "status 2 without the line prefix: " + err;
  size_t i = prefix.size();
  int64_t number = 0;
  const auto [ptr, ec] = std::from_chars(err.data() + i, err.data() + err.size(), number);
  if (ec != std::errc()) return "status 2 without a line number: " + err;
  i = static_cast<size_t>(ptr - err.data());
  if (err.compare(i, 2, ": ") != 0 || err.size() <= i + 2) return "status 2 without a message: " + err;
  if (err.back() != '\n' || err.find('\n') != err.size() - 1) return "status 2 not one line: " + err;
  const auto lines = static_cast<int64_t>(Lines(input).size());
  if (number < 1 || number > lines) return "status 2 names line " + std::to_string(number) + " of " + std::to_string(lines);
  return "";
}

}  // namespace vorlix::fuzz
