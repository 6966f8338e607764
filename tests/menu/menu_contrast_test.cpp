// The menu's lines are readable on the title picture: every name and value, in each colour it
// takes, against the lighter quarter of the picture's pixels under its label.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fixture.h"

namespace vorlix {
namespace {

double Linear(uint32_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of an sRGB colour.
double Luminance(uint32_t c) {
  return 0.2126 * Linear(RedOf(c)) + 0.7152 * Linear(GreenOf(c)) + 0.0722 * Linear(BlueOf(c));
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The mean luminance of the lightest quarter of the pixels of `on` under the label: the ground
// the glyphs must stand out from where it is lightest.
double LighterQuarter(const Surface& on, const Label& l) {
  std::vector<double> lum;
  for (int32_t y = l.y; y < l.y + l.height; ++y)
    for (int32_t x = l.x; x < l.x + l.width; ++x) lum.push_back(Luminance(on.At(x, y)));
  std::sort(lum.begin(), lum.end());
  const auto from = lum.begin() + static_cast<std::ptrdiff_t>(lum.size() * 3 / 4);
  double sum = 0;
  for (auto it = from; it != lum.end(); ++it) sum += *it;
  return sum / static_cast<double>(lum.end() - from);
}

using MenuContrast = testing::StartedGame;

TEST_F(MenuContrast, EveryLineNameAndValueReachesThreeToOneOnTheTitlePicture) {
  Timer3_Timer(g);  // line 1 selected: its name in the selected colour, the others not
  const uint32_t plain = Label4(g, 1).colour, selected = Label4(g, 0).colour;
  ASSERT_NE(plain, selected);
  const Surface& picture = titl(g).surface;
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(Label4(g, i).parent, kTitl);
    const double name = LighterQuarter(picture, Label4(g, i));
    for (uint32_t colour : {plain, selected})
      EXPECT_GE(Contrast(Luminance(colour), name), 3.0) << "name of line " << i + 1 << ", colour " << std::hex << colour;
    const double value = LighterQuarter(picture, Label5(g, i));
    EXPECT_GE(Contrast(Luminance(Label5(g, i).colour), value), 3.0) << "value of line " << i + 1;
  }
}

}  // namespace
}  // namespace vorlix
