// Mark arithmetic: exact marks over a small alphabet, the shared part, case, blanks and
// the width, equal values, a high value below the low one, and the thumb of a value.
#include "app/marks.h"

#include <gtest/gtest.h>

#include "values/locale.h"

namespace cantaro::app {
namespace {

std::string Padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

TEST(Marks, ExactValuesOverASmallAlphabet) {
  // Alphabet ABC: base 4. "A" is 1000 (64), "C" is 3000 (192); step (192 - 64) / 99 = 1.
  const Marks m = ComputeMarks("A", "C", 6, "ABC");
  EXPECT_EQ(m[0], Padded("A", 6));      // the 4 low characters: "A   "
  EXPECT_EQ(m[1], Padded("AAAA", 6));   // 65 = 1001: digit 0 shows as A
  EXPECT_EQ(m[98], Padded("BBAB", 6));  // 64 + 98 = 162 = 2202
  EXPECT_EQ(m[99], Padded("C", 6));
}

TEST(Marks, TableOfCases) {
  const std::string upper = UpperCaseAlphabet();
  ASSERT_EQ(upper, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // the default tables
  struct Case {
    const char* name;
    std::string low, high;
    size_t width;
    std::string first, last, second;
  };
  const Case cases[] = {
      // 20440 .. 531440, step 5161: 25601 = 1 8 3 5.
      {"whole alphabet", "AAAA", "ZZZZ", 30, "AAAA", "ZZZZ", "AHCE"},
      {"shared part leads every mark", "BEATLES", "BEE GEES", 30, "BEATLE", "BEE GE", "BEAUIC"},
      {"lower case is sampled upper-cased", "abba", "ZAPPA", 30, "ABBA", "ZAPP", "AHXA"},
      {"equal values: every mark is the value", "Queen", "Queen", 30, "Queen", "Queen", "Queen"},
      {"cut to the width", "ZZZZZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZZZZY", 20,
       "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZZZZZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Marks m = ComputeMarks(c.low, c.high, c.width, upper);
    EXPECT_EQ(m[0], Padded(c.first, c.width));
    EXPECT_EQ(m[99], Padded(c.last, c.width));
    EXPECT_EQ(m[1], Padded(c.second, c.width));
    for (const std::string& mark : m) EXPECT_EQ(mark.size(), c.width);
  }
}

TEST(Marks, RisingBetweenLowAndHighAndSafeWhenHighIsBelowLow) {
  const std::string upper = UpperCaseAlphabet();
  const Marks rising = ComputeMarks("ABBA", "ZAPPA", 30, upper);
  for (size_t i = 1; i < 99; ++i) EXPECT_LE(rising[i - 1], rising[i]) << i;
  // A high value below the low one (a case-insensitive order can give that) steps down;
  // every digit still names a letter.
  const Marks falling = ComputeMarks("ZZZZ", "AAAA", 30, upper);
  for (const std::string& mark : falling)
    for (char c : mark.substr(0, 4)) EXPECT_TRUE(c >= 'A' && c <= 'Z') << mark;
  // No letters at all: only the shared part, blank-padded.
  EXPECT_EQ(ComputeMarks("AB", "AC", 4, "")[50], "A   ");
}

TEST(Marks, ThumbIsTheFirstMarkNotBelowTheValue) {
  const Marks m = ComputeMarks("A", "C", 6, "ABC");
  EXPECT_EQ(ThumbFor(m, ""), 0);   // not above mark 1
  EXPECT_EQ(ThumbFor(m, "a"), 0);  // upper-cased, equal to mark 1
  EXPECT_EQ(ThumbFor(m, "AAAA"), 2);
  EXPECT_EQ(ThumbFor(m, "bbab"), 99);
  EXPECT_EQ(ThumbFor(m, "C"), 100);
  EXPECT_EQ(ThumbFor(m, "CA"), 101);  // beyond every mark
}

}  // namespace
}  // namespace cantaro::app
