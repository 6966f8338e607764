// The settings and progress files on disk: finding, reading and checking them, setting damaged ones
// aside, and writing them whole.
#include "store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorlix::settings {
namespace {

std::string Reason() { return std::strerror(errno); }

// An absolute folder from the environment, or "".
std::string Folder(const char* variable) {
  const char* v = std::getenv(variable);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Makes `folder` and the folders above it; true when it is there.
bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st{};
  if (stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT || !MakeFolders(Parent(folder))) return false;
  // 0700: the XDG base folders are the user's alone; an existing one keeps its mode.
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// What is at `path`, read whole: false with the problem that stops it being read. `absent` when
// there is nothing there at all.
bool ReadWhole(const std::string& path, std::string& text, bool& absent, std::string& problem) {
  absent = false;
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    // A file where a folder on the way should be means there is nothing to read either; writing
    // will say so.
    if (errno == ENOENT || errno == ENOTDIR) {
      absent = true;
      return false;
    }
    problem = "cannot be read: " + Reason();
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    problem = "is a folder, not a file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = "is not a plain file";
    return false;
  }
  // Not read at all when it is far too large; the store checks the size of what was read as well.
  if (static_cast<size_t>(st.st_size) > kMaxFile) {
    problem = "is larger than " + std::to_string(kMaxFile) + " bytes";
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    problem = "cannot be read: " + Reason();
    return false;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = "cannot be read: " + Reason();
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // It may have grown since stat.
    if (text.size() > kMaxFile) {
      close(fd);
      problem = "is larger than " + std::to_string(kMaxFile) + " bytes";
      return false;
    }
  }
  close(fd);
  return true;
}

// What any shelf's text must be before it is parsed: false with the problem.
bool Sound(const std::string& text, std::string& problem) {
  // The game never writes an empty text: one is what a crash leaves on a disk that lost the writing.
  if (text.empty()) {
    problem = "is empty";
    return false;
  }
  if (text.size() > kMaxFile) {
    problem = "is larger than " + std::to_string(kMaxFile) + " bytes";
    return false;
  }
  for (const unsigned char c : text)
    if ((c < 0x20 && c != '\n' && c != '\t' && c != '\r') || c == 0x7f) {
      problem = "holds binary data";
      return false;
    }
  return true;
}

void Parse(std::string_view text, Settings& s, std::vector<std::string>& problems) { ParseSettings(text, s, problems); }
void Parse(std::string_view text, Progress& p, std::vector<std::string>& problems) { ParseProgress(text, p, problems); }
std::string Format(const Settings& s) { return FormatSettings(s); }
std::string Format(const Progress& p) { return FormatProgress(p); }

// Temporary files left by a writer that was killed between creating and renaming them: any of
// NAME.tmp-PID whose process is gone.
void RemoveLeftovers(const std::string& path) {
  const std::string folder = Parent(path), prefix = path.substr(folder.size() + 1) + ".tmp-";
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (kill(pid, 0) != 0 && errno == ESRCH) unlink((folder + "/" + name).c_str());
  }
  closedir(d);
}

class DiskShelf final : public Shelf {
 public:
  bool Read(const std::string& name, std::string& text, bool& absent, std::string& problem) override {
    return ReadWhole(name, text, absent, problem);
  }
  bool SetAside(const std::string& name, const std::string& aside, std::string& why) override {
    if (rename(name.c_str(), aside.c_str()) == 0) return true;
    why = Reason();
    return false;
  }
  bool Write(const std::string& name, const std::string& text, std::string& why) override { return WriteWhole(name, text, why); }
  void Tidy(const std::string& name) override { RemoveLeftovers(name); }
};

}  // namespace

std::optional<Files> FilesFromEnvironment(std::string& why) {
  const std::string home = Folder("HOME");
  std::string config = Folder("XDG_CONFIG_HOME"), state = Folder("XDG_STATE_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (state.empty() && !home.empty()) state = home + "/.local/state";
  if (config.empty() || state.empty()) {
    why = "HOME is not set to a folder";
    return std::nullopt;
  }
  return Files{config + "/vorlix/settings.ini", state + "/vorlix/progress.ini"};
}

void PrintWarning(const std::string& line) { std::fprintf(stderr, "vorlix: %s\n", line.c_str()); }

bool WriteWhole(const std::string& path, const std::string& text, std::string& why) {
  const std::string folder = Parent(path);
  if (!MakeFolders(folder)) {
    why = "cannot make " + folder + ": " + Reason();
    return false;
  }
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = Reason();
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // On the disk before the rename, or a crash could leave the new name on empty blocks.
  if (ok && fsync(fd) != 0) ok = false;
  if (!ok) why = Reason();
  if (close(fd) != 0 && ok) {
    ok = false;
    why = Reason();
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    why = Reason();
  }
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  // The rename itself is safe on the disk once the folder is.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

std::unique_ptr<Shelf> FileShelf() { return std::make_unique<DiskShelf>(); }

Store::Store(Files files, Warn warn) : Store(FileShelf(), std::move(files), std::move(warn)) {}

Store::Store(std::unique_ptr<Shelf> shelf, Files names, Warn warn)
    : shelf_(std::move(shelf)), open_(true), files_(std::move(names)), warn_(std::move(warn)) {
  Load(files_.settings, settings_, firstRun_, holdSettings_);
  bool noProgress = false;
  Load(files_.progress, progress_, noProgress, holdProgress_);
}

template <typename Value>
void Store::Load(const std::string& path, Value& value, bool& absent, bool& hold) {
  shelf_->Tidy(path);
  std::string text, problem;
  std::vector<std::string> problems;
  if (shelf_->Read(path, text, absent, problem) && Sound(text, problem)) Parse(text, value, problems);
  else if (!absent) problems.push_back(problem);
  if (problems.empty()) return;
  std::string line = path + ": " + problems.front();
  if (problems.size() > 1) line += " (and " + std::to_string(problems.size() - 1) + " more)";
  const std::string aside = path + ".damaged";
  if (std::string why; !shelf_->SetAside(path, aside, why)) {
    // Kept where it is, then, and not written over: the player may still want it.
    warn_(line + "; using the defaults for what could not be read (cannot move it to " + aside + ": " + why + ")");
    hold = true;
    return;
  }
  warn_(line + "; kept as " + aside + ", using the defaults for what could not be read");
  Write(path, Format(value));
}

void Store::Write(const std::string& path, const std::string& text) {
  std::string why;
  if (shelf_->Write(path, text, why) || warnedWrite_) return;
  warnedWrite_ = true;
  warn_("cannot save " + path + ": " + why + "; the game goes on without saving");
}

void Store::Save(const Settings& s) {
  if (!open_ || s == settings_) return;
  settings_ = s;
  if (holdSettings_) return;
  Write(files_.settings, FormatSettings(s));
}

void Store::SaveNow(const Settings& s) {
  if (!open_) return;
  settings_ = s;
  if (holdSettings_) return;
  Write(files_.settings, FormatSettings(s));
}

void Store::Save(const Progress& p) {
  if (!open_ || p == progress_) return;
  progress_ = p;
  if (holdProgress_) return;
  Write(files_.progress, FormatProgress(p));
}

}  // namespace vorlix::settings
