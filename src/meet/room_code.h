// Room codes: a random 36-bit number written as six syllables, such as "BAKE-MIRO-ZATI".
//
//   uint64_t code = NewCode(random);        // random(): 64 unpredictable bits
//   std::string text = CodeText(code);      // "BAKE-MIRO-ZATI", what a player reads aloud
//   std::optional<uint64_t> back = ParseCode("bake miro zati");
//
// Rules:
// - Each syllable is one of 16 consonants and one of 4 vowels: 6 bits, 36 bits in all. The letters
//   leave out the ones that are easily misread or misheard for another (C, Q, U, W, X, Y).
// - Reading ignores case, spaces and dashes; anything else, or the wrong number of syllables, is
//   no code.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vorlix::meet {

constexpr int kCodeBits = 36;
constexpr uint64_t kCodeCount = uint64_t{1} << kCodeBits;

uint64_t NewCode(const std::function<uint64_t()>& random);
std::string CodeText(uint64_t code);
std::optional<uint64_t> ParseCode(const std::string& text);

}  // namespace vorlix::meet
