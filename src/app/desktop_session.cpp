// Recording, replay and demos in the desktop game: --record, --replay, --demo and --state-on-exit.
#include "desktop_session.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <sstream>

#include "state_json.h"

namespace vorlix {
namespace {

// The whole file, or false with the system's reason.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason) {
  // Binary mode, so the replay text arrives byte for byte.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  if (failed) reason = std::strerror(errno);
  std::fclose(f);
  return !failed;
}

// The first line of a recording: the version and the time it was made, in UTC.
std::string Header() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return std::string("vorlix " VORLIX_VERSION " session recorded ") + date;
}

}  // namespace

// Only the recording stays open; the state file is closed in Prepare and opened again in Finish.
DesktopSession::~DesktopSession() {
  if (record_) std::fclose(record_);
}

bool DesktopSession::Prepare(const DesktopOptions& o) {
  // A replay and a demo both read into replay_, the demo second, and either one sets replaying_.
  if (!o.replay.empty()) {
    std::string text, reason;
    if (!ReadWholeFile(o.replay, text, reason)) {
      std::fprintf(stderr, "vorlix: cannot read %s: %s\n", o.replay.c_str(), reason.c_str());
      return false;
    }
    if (!input::ReadPlayersReplay(text, replay_, reason)) {
      std::fprintf(stderr, "vorlix: %s: %s\n", o.replay.c_str(), reason.c_str());
      return false;
    }
    replaying_ = true;
  }
  // Stage 0 means no demo.
  if (o.demo != 0) {
    const std::string_view script = demos::Script(o.demo);
    if (script.empty()) {
      std::fprintf(stderr, "vorlix: no demo for stage %d\n", o.demo);
      return false;
    }
    // Read as a stream, so that ReadReplay can name the line where the script is damaged.
    std::istringstream in{std::string(script)};
    int64_t line = 0;
    std::string reason;
    if (!input::ReadReplay(in, replay_, line, reason)) {
      std::fprintf(stderr, "vorlix: the demo of stage %d is damaged: line %lld: %s\n", o.demo, static_cast<long long>(line), reason.c_str());
      return false;
    }
    replaying_ = demo_ = true;
  }
  // Created now, so that a path that cannot be written is told before any window opens.
  for (const std::string* path : {&o.record, &o.stateOnExit}) {
    if (path->empty()) continue;
    std::FILE* f = std::fopen(path->c_str(), "w");
    if (!f) {
      std::fprintf(stderr, "vorlix: cannot write %s: %s\n", path->c_str(), std::strerror(errno));
      return false;
    }
    // The recording keeps its handle for WriteLine; the state file is only emptied now and is
    // written in Finish.
    if (path == &o.record) record_ = f;
    else std::fclose(f);
  }
  recordPath_ = o.record;
  statePath_ = o.stateOnExit;
  // The recorder exists only when the recording opened, and it hands every line to WriteLine.
  if (record_) recorder_ = std::make_unique<input::ScriptRecorder>(Header(), [this](const std::string& l) { WriteLine(l); });
  return true;
}

void DesktopSession::Start(input::InputSeam& seam, int64_t epochMs) {
  // The recorder is attached before seam.Start, so that it sees the start.
  if (recorder_) seam.AddObserver(recorder_.get());
  if (!replaying_) {
    seam.Start(epochMs);
    return;
  }
  // The replay's seed and draw counts start the game exactly as it was recorded.
  seam.Start(replay_.seed, replay_.startDraws, replay_.startDrawsText);
  source_ = seam.AddSource("replay");
  // The replay source owns every player's keys before its events are queued.
  seam.SetOwnerOfAll(source_);
  input::PostReplay(seam, replay_, source_);
  if (demo_) handOver_.emplace(replay_, source_);
  playing_ = true;
}

void DesktopSession::Advanced(input::InputSeam& seam, const Game& g) {
  if (handOver_) handOver_->Check(seam, g);
  // The replay is gone once its keys are handed over or run out.
  if (playing_ && !seam.Alive(source_)) playing_ = false;
}

void DesktopSession::Finish(Game& g, int64_t at) {
  if (recorder_) recorder_->Finish(at);
  if (statePath_.empty()) return;
  const std::string json = StateJson(g) + "\n";
  std::FILE* f = std::fopen(statePath_.c_str(), "w");
  // Set false when the file cannot be opened or written; a failing fclose also counts, since
  // buffered text is written then.
  bool written = f && std::fputs(json.c_str(), f) != EOF;
  if (f && std::fclose(f) != 0) written = false;
  if (!written) std::fprintf(stderr, "vorlix: cannot write %s: %s\n", statePath_.c_str(), std::strerror(errno));
}

void DesktopSession::WriteLine(const std::string& line) {
  // After the first failure, later lines are dropped without a word, so the error is printed once.
  if (recordFailed_) return;
  // Flushed line by line: a session killed half-way leaves a script of everything played.
  if (std::fputs(line.c_str(), record_) == EOF || std::fputc('\n', record_) == EOF || std::fflush(record_) != 0) {
    recordFailed_ = true;
    std::fprintf(stderr, "vorlix: cannot write %s: %s; the game goes on unrecorded\n", recordPath_.c_str(), std::strerror(errno));
  }
}

}  // namespace vorlix
