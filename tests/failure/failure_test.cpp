// Failures while the game is built end both programs with one line and status 1, never an abort:
// each program is run built with one damaged picture, damaged glyphs, or too little memory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Exit {
  int status = -1;  // the exit status, or -1 when the program did not exit (a signal, an abort)
  std::string err;
};

Exit RunProgram(const std::string& command) {
  // CTest runs the cases at the same time: each has a file of its own.
  const std::string errPath =
      std::string(VORLIX_TEST_TMP) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".err";
  const int raw = std::system((command + " >/dev/null 2>" + errPath).c_str());
  Exit r;
  if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  std::ifstream in(errPath);
  r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

struct FaultCase {
  const char* fault;
  const char* says;
};

constexpr FaultCase kFaults[] = {{"typ0", "the picture typ0 is damaged: palette of more than 256 colours"},
                                   {"typ1", "the picture typ1 is damaged"},
                                   {"typ2", "the picture typ2 is damaged"},
                                   {"typ3", "the picture typ3 is damaged"},
                                   {"titl", "the picture titl is damaged"},
                                   {"glyphs", "glyph"},
                                   {"memory", "out of memory"}};

void ExpectOneLine(const Exit& r, const std::string& prefix, const char* says, const std::string& what) {
  EXPECT_EQ(r.status, 1) << what << ": " << r.err;
  EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << what << ": " << r.err;
  EXPECT_NE(r.err.find(says), std::string::npos) << what << ": " << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": one line, not " << r.err;
}

TEST(Failure, TheScriptRunnerEndsWithOneLine) {
  const std::string script = "printf 'wait 100\\nframe /dev/null\\n' | " VORLIX_FAILING_SCRIPT " ";
  for (const FaultCase& c : kFaults) ExpectOneLine(RunProgram(script + c.fault), "vorlix-script: ", c.says, c.fault);
  // The runner has no icon: the seam damages only what is named.
  const Exit sound = RunProgram(script + "icon");
  EXPECT_EQ(sound.status, 0) << sound.err;
  EXPECT_EQ(sound.err, "");
}

TEST(Failure, TheDesktopGameEndsWithOneLineBeforeAnyWindowOpens) {
  // Without a display: a fault the game did not meet would end in "cannot open a window" instead.
  const std::string desktop = "env -u DISPLAY -u WAYLAND_DISPLAY " VORLIX_FAILING_DESKTOP " ";
  for (const FaultCase& c : kFaults) ExpectOneLine(RunProgram(desktop + c.fault), "vorlix: ", c.says, c.fault);
  ExpectOneLine(RunProgram(desktop + "icon"), "vorlix: ", "the picture icon is damaged", "icon");
  const Exit sound = RunProgram(desktop + "none");
  ExpectOneLine(sound, "vorlix: ", "cannot open a window", "no fault");
}

}  // namespace
