// The script language: seed, random, down, up, wait, state, frame; one command per line.
#include "script_runner.h"

#include <cctype>
#include <charconv>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp.h"
#include "driver.h"
#include "screens.h"
#include "state_json.h"

namespace vorlix {
namespace {

constexpr int64_t kLongestWait = 86400000;

struct BadLine {
  std::string what;
};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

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

class Runner {
 public:
  Runner(std::ostream& out) : out_(out) {}

  void Run(const std::vector<std::string>& w) {
    const std::string& command = w[0];
    if (command == "seed") {
      Arguments(w, 1);
      const auto n = Integer(w[1]);
      if (!n || *n < -(int64_t{1} << 53) || *n > (int64_t{1} << 53)) throw BadLine{"seed wants a decimal integer, not '" + w[1] + "'"};
      seed_ = *n;
      if (game_) game_->clockBase = seed_;
    } else if (command == "random") {
      if (w.size() < 2) throw BadLine{"random wants at least one number"};
      std::vector<float> values;
      for (size_t i = 1; i < w.size(); ++i) {
        const auto x = Fraction(w[i]);
        if (!x) throw BadLine{"random wants decimal numbers from 0 up to but not including 1, not '" + w[i] + "'"};
        values.push_back(*x);
      }
      pending_.insert(pending_.end(), values.begin(), values.end());
      if (game_) Flush();
    } else if (command == "down" || command == "up") {
      Arguments(w, 1);
      const auto key = KeyCode(w[1]);
      if (!key) throw BadLine{"unknown key '" + w[1] + "'"};
      Game& g = Started();
      if (command == "down") Form_KeyDown(g, *key);
      else Form_KeyUp(g, *key);
    } else if (command == "wait") {
      Arguments(w, 1);
      const auto ms = Integer(w[1]);
      if (!ms || *ms < 0 || *ms > kLongestWait) throw BadLine{"wait wants milliseconds from 0 to 86400000, not '" + w[1] + "'"};
      Game& g = Started();
      AdvanceTo(g, g.win.now() + *ms);
    } else if (command == "state") {
      Arguments(w, 0);
      out_ << StateJson(Started()) << '\n';
      out_.flush();
    } else if (command == "frame") {
      Arguments(w, 1);
      Game& g = Started();
      Surface frame;
      g.win.Compose(frame);
      if (!WriteBmp24(frame, w[1])) throw BadLine{"cannot write the frame to '" + w[1] + "'"};
    } else {
      throw BadLine{"unknown command '" + command + "'"};
    }
  }

 private:
  static void Arguments(const std::vector<std::string>& w, size_t count) {
    if (w.size() - 1 < count) throw BadLine{w[0] + " is missing its argument"};
    if (w.size() - 1 > count) throw BadLine{w[0] + " has too many arguments"};
  }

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
    const auto words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    try {
      runner.Run(words);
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
