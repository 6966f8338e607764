// The random generator: numbers in [0, 1), repeatable from a seed, queued draws first.
#include <gtest/gtest.h>

#include <set>

#include "random.h"

namespace vorlix {
namespace {

TEST(Random, NumbersLieInTheHalfOpenUnitIntervalAndSpreadOverIt) {
  Random r;
  r.Seed(12345);
  int buckets[16] = {};
  for (int i = 0; i < 160000; ++i) {
    const float x = r.Next();
    ASSERT_GE(x, 0.0f);
    ASSERT_LT(x, 1.0f);
    ++buckets[static_cast<int>(x * 16.0f)];
  }
  for (int b : buckets) EXPECT_NEAR(b, 10000, 600);
}

TEST(Random, TheSameClockReadingGivesTheSameNumbersAndNearbyReadingsDiffer) {
  Random a, b, c;
  a.Seed(1000);
  b.Seed(1000);
  c.Seed(1001);
  int same = 0;
  for (int i = 0; i < 100; ++i) {
    const float x = a.Next();
    EXPECT_EQ(x, b.Next());
    same += x == c.Next();
  }
  EXPECT_LT(same, 5);
}

TEST(Random, QueuedNumbersComeFirstInOrder) {
  Random r;
  r.Seed(7);
  Random reference;
  reference.Seed(7);
  r.Queue(0.25f);
  r.Queue(0.0f);
  EXPECT_EQ(r.Next(), 0.25f);
  EXPECT_EQ(r.Next(), 0.0f);
  EXPECT_EQ(r.Next(), reference.Next());
}

}  // namespace
}  // namespace vorlix
