// A session written down as it is played, as a script.
#include "recorder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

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

namespace {

#if defined(__cpp_lib_to_chars)
std::string ShortestFixed(float v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}
#else
// For a standard library without floating-point to_chars (the web page's): the fewest decimals
// that read back as the same float, which for draws (0 to 1) is the same text.
std::string ShortestFixed(float v) {
  char buffer[192];
  for (int decimals = 0; decimals < 120; ++decimals) {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(v));
    if (std::strtof(buffer, nullptr) == v) break;
  }
  return buffer;
}
#endif

}  // namespace

std::string DrawsText(const std::vector<float>& draws) {
  std::string text;
  for (const float v : draws) {
    // The shortest decimal that reads back as the same float, written without an exponent.
    if (!text.empty()) text += ' ';
    text += ShortestFixed(v);
  }
  return text;
}

}  // namespace vorlix::input
