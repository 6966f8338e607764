// Room codes to and from syllables.
#include "room_code.h"

#include <cctype>

namespace vorlix::meet {
namespace {

constexpr char kConsonants[] = "BDFGHJKLMNPRSTVZ";
constexpr char kVowels[] = "AEIO";
constexpr int kSyllables = kCodeBits / 6;

int IndexOf(const char* letters, char c) {
  for (int i = 0; letters[i]; ++i)
    if (letters[i] == c) return i;
  return -1;
}

}  // namespace

uint64_t NewCode(const std::function<uint64_t()>& random) { return random() & (kCodeCount - 1); }

std::string CodeText(uint64_t code) {
  std::string text;
  for (int s = kSyllables - 1; s >= 0; --s) {
    const auto six = static_cast<int>((code >> (6 * s)) & 63);
    text += kConsonants[six >> 2];
    text += kVowels[six & 3];
    if (s > 0 && s % 2 == 0) text += '-';
  }
  return text;
}

std::optional<uint64_t> ParseCode(const std::string& text) {
  std::string letters;
  for (const char c : text) {
    if (c == ' ' || c == '-') continue;
    letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (letters.size() != 2 * kSyllables) return std::nullopt;
  uint64_t code = 0;
  for (size_t i = 0; i < letters.size(); i += 2) {
    const int c = IndexOf(kConsonants, letters[i]);
    const int v = IndexOf(kVowels, letters[i + 1]);
    if (c < 0 || v < 0) return std::nullopt;
    code = code << 6 | static_cast<uint64_t>(c << 2 | v);
  }
  return code;
}

}  // namespace vorlix::meet
