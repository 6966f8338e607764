// The script language: seed, random, down, up, wait, state, frame; one command per line.
#include "script_language.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "key_codes.h"

namespace vorlix::input {

std::vector<std::string> ScriptWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

namespace {

std::optional<int64_t> Integer(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const char* first = text.data();
  if (first != end && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, end, value);
  if (ec != std::errc() || ptr != end || first == end) return std::nullopt;
  return value;
}

// A plain decimal fraction: digits with an optional point, no sign and no exponent.
std::optional<float> Fraction(const std::string& text) {
  bool digit = false, point = false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
    else if (c == '.' && !point) point = true;
    else return std::nullopt;
  }
  if (!digit) return std::nullopt;
  const double value = std::strtod(text.c_str(), nullptr);
  const auto asFloat = static_cast<float>(value);
  if (!(asFloat >= 0.0f && asFloat < 1.0f)) return std::nullopt;
  return asFloat;
}

std::optional<int16_t> KeyCode(const std::string& name) {
  // A number is a code, so "7" is code 7, not the key 7; a letter may be given in either case.
  const auto n = Integer(name);
  if (n && *n >= 0 && *n <= 255 && std::isdigit(static_cast<unsigned char>(name[0]))) return static_cast<int16_t>(*n);
  std::string key = name;
  if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0])))
    key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  const int16_t code = KeyCodeOf(key);
  if (code < 0) return std::nullopt;
  return code;
}

// Empty when the command has exactly `count` arguments, else the complaint.
std::string Arguments(const std::vector<std::string>& w, size_t count) {
  if (w.size() - 1 < count) return w[0] + " is missing its argument";
  if (w.size() - 1 > count) return w[0] + " has too many arguments";
  return {};
}

}  // namespace

bool ParseScriptLine(const std::string& line, std::optional<ScriptCommand>& command, std::string& error) {
  command.reset();
  const auto w = ScriptWords(line);
  if (w.empty() || w[0][0] == '#') return true;
  const std::string& name = w[0];
  ScriptCommand c;
  const auto fail = [&](std::string why) {
    error = std::move(why);
    return false;
  };
  if (name == "random") {
    if (w.size() < 2) return fail("random wants at least one number");
    c.op = ScriptCommand::Op::Random;
    for (size_t i = 1; i < w.size(); ++i) {
      const auto x = Fraction(w[i]);
      if (!x) return fail("random wants decimal numbers from 0 up to but not including 1, not '" + w[i] + "'");
      c.draws.push_back(*x);
      c.text += (i > 1 ? " " : "") + w[i];
    }
    command = std::move(c);
    return true;
  }
  const size_t wanted = name == "state" ? 0 : 1;
  const bool known = name == "seed" || name == "down" || name == "up" || name == "wait" || name == "state" || name == "frame";
  if (!known) return fail("unknown command '" + name + "'");
  if (std::string why = Arguments(w, wanted); !why.empty()) return fail(why);
  if (name == "seed") {
    const auto n = Integer(w[1]);
    if (!n || *n < -(int64_t{1} << 53) || *n > (int64_t{1} << 53)) return fail("seed wants a decimal integer, not '" + w[1] + "'");
    c.op = ScriptCommand::Op::Seed;
    c.number = *n;
  } else if (name == "down" || name == "up") {
    const auto key = KeyCode(w[1]);
    if (!key) return fail("unknown key '" + w[1] + "'");
    c.op = name == "down" ? ScriptCommand::Op::Down : ScriptCommand::Op::Up;
    c.key = *key;
  } else if (name == "wait") {
    const auto ms = Integer(w[1]);
    if (!ms || *ms < 0 || *ms > kLongestWait) return fail("wait wants milliseconds from 0 to 86400000, not '" + w[1] + "'");
    c.op = ScriptCommand::Op::Wait;
    c.number = *ms;
  } else if (name == "state") {
    c.op = ScriptCommand::Op::State;
  } else {
    c.op = ScriptCommand::Op::Frame;
    c.text = w[1];
  }
  command = std::move(c);
  return true;
}

std::string ScriptKeyName(int16_t key) {
  // Digits are read as codes, so the digit keys are written as theirs.
  for (const KeyName& k : kKeyNames)
    if (k.code == key && !std::isdigit(static_cast<unsigned char>(k.name[0]))) return std::string(k.name);
  return std::to_string(key);
}

}  // namespace vorlix::input
