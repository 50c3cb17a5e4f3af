/*
 * Exercises a process-wide stack of strings on which operations take their operands from the top
 * and leave their result there. Most tests push references or copies, run one operation and pop
 * the result, then check the depth to show that nothing was left behind. Entries can refer to
 * memory they do not own, so the pushed text has to outlive its use unless it is made
 * self-contained. With two operands the one pushed first is the second from the top, and several
 * operations depend on that order. Misuse ends in a fatal error, tested once with the program kept
 * alive and once in a child process.
 */
#include "values/string_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "values/error.h"
#include "values/fatal.h"
#include "values/locale.h"
#include "values/picture.h"

namespace cantaro::values {
namespace {

class StringStackTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStringStack(); }
  // Besides the stack, the overflow test changes the stop box handler, which captures a local
  // vector, and the shutdown flag. Both must go back before another test runs.
  void TearDown() override {
    ResetStringStack();
    SetStopBoxHandler(nullptr);
    SetShutdownUnderway(false);
  }
  // Runs the top-changing `operation` on `text` and returns the new top.
  template <typename Operation>
  static std::string On(std::string_view text, Operation operation) {
    // The text is pushed without a copy, so it has to live until PopString below has made the
    // returned string; a temporary argument does, as it lasts to the end of the caller's
    // expression.
    PushReference(text);
    operation();
    EXPECT_EQ(StringStackDepth(), 1u);
    return PopString();
  }
};

// Each kind cuts and fills in its own way: a fixed string is padded with blanks, a C string gives
// up one byte for its NUL, and a counted string gives up its first byte for the length, so 4 bytes
// hold 3 characters.
TEST_F(StringStackTest, PoppingIntoTheThreeStringKinds) {
  PushNumber(-42);
  char fixed[5];
  PopFixed(fixed, sizeof fixed);
  EXPECT_EQ(std::string(fixed, 5), "-42  ");

  std::string long_text(25, 'k');
  PushReference(long_text);
  char c_string[10];
  std::memset(c_string, 'z', sizeof c_string);
  PopCString(c_string, sizeof c_string);
  EXPECT_EQ(std::string(c_string, 10), std::string(9, 'k') + '\0');

  PushCopy("hello");
  uint8_t counted[4] = {9, 9, 9, 9};
  PopCounted(counted, sizeof counted);
  EXPECT_EQ(counted[0], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(counted + 1), 3), "hel");

  // With no room at all nothing is written, not even a NUL, yet the entry is still popped, as the
  // depth check shows.
  PushCopy("x");
  char untouched = 'u';
  PopCString(&untouched, 0);
  EXPECT_EQ(untouched, 'u');
  EXPECT_EQ(StringStackDepth(), 0u);

  char field[4];
  ClearFixed(field, sizeof field);
  EXPECT_EQ(std::string(field, 4), "    ");
  StoreFixed("abcdef", field, sizeof field);
  EXPECT_EQ(std::string(field, 4), "abcd");
}

TEST_F(StringStackTest, PushNumberAndCString) {
  PushNumber(2147483647);
  // The smallest integer is written as a subtraction because 2147483648 alone does not fit an int.
  // It also has no positive counterpart, so negating it to get its digits would overflow.
  PushNumber(-2147483647 - 1);
  EXPECT_EQ(PopString(), "-2147483648");
  EXPECT_EQ(PopString(), "2147483647");
  const char text[6] = {'a', 'b', '\0', 'c', 'd', 'e'};
  PushCString(text, sizeof text);
  EXPECT_EQ(PopString(), "ab");
  PushCString("abc", 2);  // no NUL within the size
  EXPECT_EQ(PopString(), "ab");
}

TEST_F(StringStackTest, MakeSelfContainedCopiesShortAndLongReferences) {
  // The sizes 20 and 21 stand on either side of the boundary between short and long copies.
  for (size_t size : {5u, 20u, 21u, 300u}) {
    std::string variable(size, 'v');
    PushReference(variable);
    MakeSelfContained();
    // Writing the same number of characters reuses the variable's memory, so an entry that still
    // referred to it would now show w.
    variable.assign(size, 'w');
    EXPECT_EQ(PopString(), std::string(size, 'v')) << size;
  }
}

TEST_F(StringStackTest, TruthLengthAndSetLength) {
  PushCopy("   ");
  EXPECT_EQ(PopTruth(), 0);
  PushCopy(" a ");
  EXPECT_EQ(PopTruth(), 1);
  PushCopy("abcd");
  EXPECT_EQ(PopLength(), 4u);
  EXPECT_EQ(On("abc", [] { SetLength(5); }), "abc  ");
  EXPECT_EQ(On("abc", [] { SetLength(2); }), "ab");
  EXPECT_EQ(On("ab  ", [] { Clip(); }), "ab");
  EXPECT_EQ(On(std::string(30, ' ') + "x" + std::string(30, ' '), [] { Clip(); }),
            std::string(30, ' ') + "x");
}

// The shorter text compares as if filled with blanks. That is why "abc\x01" comes before "abc":
// its last byte, 1, is lower than the blank, 32.
TEST_F(StringStackTest, CompareIgnoresTrailingBlanks) {
  struct Case {
    const char* second;
    const char* top;
    int sign;
  };
  const Case cases[] = {
      {"abc", "abc  ", 0}, {"abc  ", "abc", 0},  {"abc", "abd", -1},
      {"abd", "abc", 1},   {"abc", "abc x", -1}, {"abc\x01", "abc", -1},  // a byte below the blank
      {"", "", 0},         {"", "  ", 0},
  };
  for (const Case& c : cases) {
    PushReference(c.second);
    PushReference(c.top);
    int result = PopCompare();
    // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.second << "|" << c.top;
  }
  EXPECT_EQ(StringStackDepth(), 0u);
  ResetLocale();
}

// Positions count from 1, and a negative start counts from the end: -2 in "abcdef" is e. A start
// of 0, or one before the beginning, becomes 1. A negative length means the rest of the text, and
// too long a length is cut.
TEST_F(StringStackTest, SubstringRule) {
  struct Case {
    int32_t start, length;
    const char* result;
  };
  const Case cases[] = {
      {2, 3, "bcd"}, {-1, 1, "f"},    {-2, 5, "ef"}, {-10, 2, "ab"}, {0, 2, "ab"},
      {7, 1, ""},    {3, -1, "cdef"}, {5, 10, "ef"}, {1, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(On("abcdef", [&] { Substring(c.start, c.length); }), c.result)
        << c.start << "," << c.length;
  }
  // A substring of an inline copy and of an owned block.
  PushCopy("0123456789");
  // Taking part of a copy or of an owned block has to keep the storage behind it valid until the
  // result is popped.
  Substring(4, 3);
  EXPECT_EQ(PopString(), "345");
  PushCopy(std::string(40, 'a') + "XYZ");
  Substring(-3, 2);
  EXPECT_EQ(PopString(), "XY");
}

TEST_F(StringStackTest, RepeatConcatenateCaseAndAlignment) {
  // The argument is the length of the result and not a count of repetitions, so "ab" to 5 ends in
  // half a pair. Zero fills 255 characters, and an empty text stays empty.
  EXPECT_EQ(On("ab", [] { Repeat(5); }), "ababa");
  EXPECT_EQ(On("ab", [] { Repeat(0); }).size(), 255u);
  EXPECT_EQ(On("", [] { Repeat(3); }), "");
  EXPECT_EQ(On("ab", [] { Repeat(-1); }), "");
  EXPECT_EQ(On("aBc\xe0", [] { Upper(); }), "ABC\xe0");
  EXPECT_EQ(On("aBc", [] { Lower(); }), "abc");
  // An odd blank goes to the left, and when cutting, the extra character is also taken from the
  // left: "abcdef" to 3 loses two there and one on the right.
  EXPECT_EQ(On("ab", [] { Centre(5); }), "  ab ");
  EXPECT_EQ(On(" ab ", [] { Centre(); }), " ab ");
  EXPECT_EQ(On("abcdef", [] { Centre(3); }), "cde");
  EXPECT_EQ(On("  ab", [] { Left(5); }), "ab   ");
  EXPECT_EQ(On("  ab", [] { Left(); }), "ab  ");
  EXPECT_EQ(On("ab  ", [] { Right(5); }), "   ab");
  // The trailing blanks are dropped before the cut, which is why the result is "bc" and not two
  // blanks.
  EXPECT_EQ(On("abc  ", [] { Right(2); }), "bc");

  PushCopy("ab");
  PushCopy("cd");
  Concatenate();
  EXPECT_EQ(PopString(), "abcd");
  PushCopy("ab");
  PushCopy(std::string(30, 'c'));
  // Here the top comes first, and the 32 characters no longer fit a short entry.
  ConcatenateReversed();
  EXPECT_EQ(PopString(), std::string(30, 'c') + "ab");
}

TEST_F(StringStackTest, SearchAndFindInList) {
  struct Case {
    const char* needle;
    const char* text;
    int32_t step, start, result;
  };
  // The result is the number of the step-wide cell in which the match starts, counted from the
  // beginning of the text: a match at position 4 with step 3 gives (4 - 1) / 3 + 1 = 2, and step 1
  // gives the position itself. An empty needle, a start outside the text and a different letter
  // case give 0.
  const Case cases[] = {
      {"b", "abcabc", 1, 1, 2},   {"b", "abcabc", 1, 3, 5}, {"abc", "xxabc", 1, 1, 3},
      {"abc", "xyzabc", 3, 1, 2}, {"c", "abcabc", 3, 3, 1}, {"bc", "abcabc", 0, 2, 1},
      {"", "abc", 1, 1, 0},       {"b", "abc", 1, 0, 0},    {"abcd", "abc", 1, 1, 0},
      {"c", "abc", 1, 4, 0},      {"B", "abc", 1, 1, 0},
  };
  for (const Case& c : cases) {
    PushReference(c.needle);
    PushReference(c.text);
    EXPECT_EQ(Search(c.step, c.start), c.result) << c.needle << " in " << c.text;
  }
  EXPECT_EQ(StringStackDepth(), 0u);

  for (const char* entry : {"x", "b", "b  ", "y"}) PushReference(entry);
  PushReference("b");
  // Entries are numbered from the one nearest the needle, so y is 1 and "b  " is 2. The list is
  // popped together with the needle.
  EXPECT_EQ(FindInList(4), 2);  // "b  " is nearest and equal
  PushReference("q");
  PushReference("b");
  EXPECT_EQ(FindInList(1), 0);
  EXPECT_EQ(StringStackDepth(), 0u);
}

TEST_F(StringStackTest, FormatTopShowsTheValueThroughAPicture) {
  EXPECT_EQ(On("7", [] { FormatTop(CompilePicture("n3")); }), "  7");
  EXPECT_EQ(On("abc", [] { FormatTop(CompilePicture("@s5")); }), "abc  ");
  EXPECT_EQ(On("7", [] { FormatTop(CompilePicture("@q")); }), "");
}

TEST_F(StringStackTest, ReorderMovesTheTopBelowTheOthers) {
  for (const char* entry : {"bottom", "a", "b", "c"}) PushReference(entry);
  // The top of three entries goes below the other two, so c lands between "bottom" and a.
  Reorder(3);
  EXPECT_EQ(PopString(), "b");
  EXPECT_EQ(PopString(), "a");
  EXPECT_EQ(PopString(), "c");
  EXPECT_EQ(PopString(), "bottom");
}

TEST_F(StringStackTest, OverflowAndUnderflowRaiseTheFatalErrorWithoutWritingPastTheStack) {
  std::vector<std::string> boxes;
  SetStopBoxHandler([&](std::string_view, std::string_view text) { boxes.emplace_back(text); });
  // While shutdown is underway the fatal error returns after showing its box, which lets the test
  // look at the stack afterwards; otherwise the program would end, as in the death test below.
  SetShutdownUnderway(true);
  for (size_t i = 0; i < kStringStackDepth; ++i) PushNumber(static_cast<int32_t>(i));
  EXPECT_TRUE(boxes.empty());
  PushCopy("one too many");
  PushOwned(std::make_unique<char[]>(4), 4);
  EXPECT_EQ(StringStackDepth(), kStringStackDepth);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Internal error 01 : String Stack Error");
  // The top is still the last number that fitted, so the refused pushes neither replaced nor moved
  // it.
  EXPECT_EQ(PeekString(), "31");
  ResetStringStack();
  boxes.clear();
  // Drop, Concatenate and PopString each raise one error on the empty stack, and FindInList raises
  // the fourth, since one entry is too few for a list of three and a needle.
  Drop();
  Concatenate();
  EXPECT_EQ(PopString(), "");
  PushCopy("a");
  EXPECT_EQ(FindInList(3), 0);
  EXPECT_EQ(boxes.size(), 4u);
  EXPECT_EQ(StringStackDepth(), 1u);  // the operation without its operands did nothing
}

TEST(StringStackDeathTest, OverflowEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto overflow = [] {
    // The <= pushes one entry more than fits, and that last push has to end the process with code
    // 2.
    for (size_t i = 0; i <= kStringStackDepth; ++i) PushNumber(1);
  };
  EXPECT_EXIT(overflow(), ::testing::ExitedWithCode(2), "String Stack Error");
}

}  // namespace
}  // namespace cantaro::values
