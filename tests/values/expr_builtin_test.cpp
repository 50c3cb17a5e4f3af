// Built-in functions whose behaviour the golden files cannot show: GETINI on a profile
// file, RANDOM's range and draws, ROUND's step rule over many values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>

#include "tests/values/expr_fixture.h"
#include "values/builtin.h"
#include "values/builtin_getini.h"
#include "values/expr.h"

namespace cantaro::values {
namespace {

const std::string kSample = std::string(CANTARO_TEST_DATA) + "/expr_sample.ini";

TEST(GetIniTest, ReadsEntriesOfTheFirstMatchingSection) {
  struct Case {
    const char* section;
    const char* entry;
    const char* expected;
  } cases[] = {
      {"General", "Name", "Cantaro Pro"},
      {"GENERAL", "name", "Cantaro Pro"},  // names match without regard to case
      {"General", "Quoted", "  padded  "},
      {"General", "empty", ""},
      {"General", "Data", "none"},  // an entry of another section
      {"Paths", "Name", "second section"},
      {"Paths", "Data", "/srv/songs"},
      {"Missing", "Name", "none"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetProfileText(c.section, c.entry, "none", kSample), c.expected)
        << c.section << "/" << c.entry;
}

TEST(GetIniTest, ToleratesDamagedProfileText) {
  EXPECT_EQ(FindProfileValue("[open\nName=x\n[s]\r\nk=v", "s", "k", "d"), "v");
  EXPECT_EQ(FindProfileValue(std::string("[s]\nk\0=v\n", 10), "s", "k", "d"), "d");
  EXPECT_EQ(FindProfileValue("[s]\n=\n==\nk==v", "s", "k", "d"), "=v");
  EXPECT_EQ(FindProfileValue("", "s", "k", "d"), "d");
}

TEST(GetIniTest, ExpressionReadsTheFileButNeverDevicesOrFolders) {
  auto tree = CompileExpression("GETINI('Paths', 'Data', '?', '" + kSample + "')");
  ASSERT_TRUE(tree);
  EXPECT_EQ(EvaluateString(*tree), "/srv/songs");
  EXPECT_EQ(GetProfileText("s", "k", "d", "/dev/zero"), "d");
  EXPECT_EQ(GetProfileText("s", "k", "d", CANTARO_TEST_DATA), "d");
}

TEST(RandomTest, StaysWithinItsBoundsAndReachesBoth) {
  SeedRandom(12345);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    int32_t value = RandomBetween(1, 6);
    ASSERT_GE(value, 1);
    ASSERT_LE(value, 6);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(RandomBetween(5, 5), 5);
  for (int i = 0; i < 100; ++i) {
    int32_t swapped = RandomBetween(10, -10);
    ASSERT_GE(swapped, -10);
    ASSERT_LE(swapped, 10);
  }
  // The whole 32-bit range: the span wraps to 0 and must not be used as a divisor.
  std::set<int32_t> wide;
  for (int i = 0; i < 100; ++i) wide.insert(RandomBetween(INT32_MIN, INT32_MAX));
  EXPECT_GT(wide.size(), 90u);
}

TEST(RandomTest, CombinesThreeDrawsSoLargeRangesAreCovered) {
  SeedRandom(7);
  int r1 = NextRandom15(), r2 = NextRandom15(), r3 = NextRandom15();
  for (int r : {r1, r2, r3}) ASSERT_TRUE(r >= 0 && r <= 32767);
  uint64_t draw = (uint64_t(r1) << 30) + (uint64_t(r2) << 15) + uint64_t(r3);
  SeedRandom(7);
  EXPECT_EQ(RandomBetween(100, 2'000'000'099), int32_t(100 + draw % 2'000'000'000));
  // Values above 2^30 appear only when the first draw counts.
  SeedRandom(99);
  int32_t highest = 0;
  for (int i = 0; i < 200; ++i) highest = std::max(highest, RandomBetween(0, INT32_MAX - 1));
  EXPECT_GT(highest, 1 << 30);
}

TEST(RoundTest, StepsRoundAtTheirDecimalPowerHalvesAwayFromZero) {
  // Every step from 1e-6 to 1e6 gives the value rounded to that power of ten, exactly as
  // the decimal text would show it.
  for (int exponent = -6; exponent <= 6; ++exponent) {
    double step = std::pow(10.0, exponent);
    for (double value : {1234.56789, -98765.4321, 0.5, 2.5e-7}) {
      double scale = std::pow(10.0, -exponent);
      double expected =
          exponent < 0 ? std::round(value * scale) / scale : std::round(value / step) * step;
      EXPECT_EQ(RealText(RoundToStep(value, step)), RealText(expected)) << value << " at " << step;
    }
  }
  EXPECT_EQ(RoundToStep(0.125, 0.01), 0.13);
  EXPECT_EQ(RoundToStep(-0.125, 0.01), -0.13);
  // Extreme magnitudes neither overflow nor lose the value.
  EXPECT_EQ(RoundToStep(1e300, 0.01), 1e300);
  EXPECT_EQ(RoundToStep(1e300, 1e-10), 1e300);
  EXPECT_EQ(RoundToStep(5.5, 1e-320), 5.5);
  EXPECT_EQ(RoundToStep(5.5, 1e305), 0.0);
  EXPECT_EQ(RoundToStep(3e305, 1e305), 3e305);
  EXPECT_EQ(RoundToStep(7.7, 9.9), 8.0);  // any step below 10 rounds to units
}

}  // namespace
}  // namespace cantaro::values
