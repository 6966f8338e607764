// A session written down as it is played, as a script.
#include "recorder.h"

#include <algorithm>
#include <charconv>

#include "script_language.h"

namespace vorlix::input {

ScriptRecorder::ScriptRecorder(std::string header, std::function<void(const std::string&)> write)
    : header_(std::move(header)), write_(std::move(write)) {}

void ScriptRecorder::Started(int64_t at, int64_t clockReading, const std::vector<float>& queued, const std::string& queuedText) {
  written_ = at;
  write_("# " + header_);
  write_("seed " + std::to_string(clockReading));
  if (!queued.empty()) write_("random " + (queuedText.empty() ? DrawsText(queued) : queuedText));
}

void ScriptRecorder::Applied(const Change& c) {
  WaitUntil(c.at);
  switch (c.kind) {
    case Change::Kind::Down: write_("down " + ScriptKeyName(c.key)); break;
    case Change::Kind::Up: write_("up " + ScriptKeyName(c.key)); break;
    case Change::Kind::Seed: write_("seed " + std::to_string(c.seed)); break;
    case Change::Kind::Random: write_("random " + (c.drawsText.empty() ? DrawsText(c.draws) : c.drawsText)); break;
  }
}

void ScriptRecorder::Finish(int64_t at) { WaitUntil(at); }

void ScriptRecorder::WaitUntil(int64_t at) {
  // A wait longer than one line may hold is split.
  while (at > written_) {
    const int64_t step = std::min(at - written_, kLongestWait);
    write_("wait " + std::to_string(step));
    written_ += step;
  }
}

std::string DrawsText(const std::vector<float>& draws) {
  std::string text;
  for (const float v : draws) {
    // The shortest decimal that reads back as the same float, written without an exponent.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    if (!text.empty()) text += ' ';
    text.append(buffer, ec == std::errc() ? end : buffer);
  }
  return text;
}

}  // namespace vorlix::input
