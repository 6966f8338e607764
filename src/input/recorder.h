// A session written down as it is played, as a script that vorlix-script runs to the same state.
#pragma once
#include <functional>
#include <string>

#include "input_seam.h"

namespace vorlix::input {

// Observes a seam and hands each finished line of the script (without its newline) to `write` the
// moment it is known: `# header`, `seed N` and any `random` draws at the start, then `wait`,
// `down`, `up`, `seed` and `random` lines at the times the seam applied them. A session cut off at
// any line is a valid script of what was played up to there.
class ScriptRecorder : public Observer {
 public:
  ScriptRecorder(std::string header, std::function<void(const std::string&)> write);

  void Started(int64_t at, int64_t clockReading, const std::vector<float>& queued, const std::string& queuedText) override;
  void Applied(const Change& change) override;
  // The session ends at `at`: the last wait up to it.
  void Finish(int64_t at);

 private:
  void WaitUntil(int64_t at);

  std::string header_;
  std::function<void(const std::string&)> write_;
  int64_t written_ = 0;  // the game time the script has reached
};

// Draws as a script line's numbers: exact for any float that a script can give.
std::string DrawsText(const std::vector<float>& draws);

}  // namespace vorlix::input
