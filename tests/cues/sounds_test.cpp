// The sounds built into the program: each cue's bytes are its own file of data/sounds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sounds.h"

namespace vorlix::cues {
namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Sounds, EachCuePlaysTheFileItsTableNames) {
  for (const CueInfo& c : kCueTable) {
    const auto file = ReadFile(std::string(VORLIX_SOUND_DIR) + "/" + c.sound + ".wav");
    const auto built = SoundBytes(c.cue);
    ASSERT_FALSE(file.empty()) << c.sound;
    EXPECT_TRUE(std::equal(built.begin(), built.end(), file.begin(), file.end())) << c.name;
  }
}

TEST(Sounds, TheTableListsEveryCueOnceInItsOrder) {
  for (int i = 0; i < kCueCount; ++i) EXPECT_EQ(static_cast<int>(kCueTable[i].cue), i) << kCueTable[i].name;
}

}  // namespace
}  // namespace vorlix::cues
