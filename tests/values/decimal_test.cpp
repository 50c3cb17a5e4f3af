/*
 * Checks exact decimal numbers with 32 digits on each side of the point: reading and writing text,
 * arithmetic, rounding, and the stack through which operands and results can be passed. Most
 * results are compared as text, which shows every digit where a double would hide small errors.
 * The decimal stack and the string stack are shared state, so tests that use the decimal stack
 * empty it first.
 */
#include "values/decimal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/fatal.h"
#include "values/picture.h"
#include "values/string_stack.h"

namespace cantaro::values {
namespace {

Decimal D(std::string_view text) { return Decimal::FromText(text); }

// Reading skips leading blanks and stops at the first character that does not fit, so "-12.5x" is
// -12.5 and "abc" is 0. Digits beyond 32 places are cut, not rounded: the 33rd place, a 9, leaves
// the 1 before it unchanged. In the same way the leading digit of a 33-digit number is dropped.
// ToInteger cuts toward zero and keeps the low 32 bits: 4294967301 is 2^32 + 5 and gives 5.
TEST(DecimalTest, TextToDecimalAndBack) {
  struct Case {
    const char* text;
    const char* result;
    int32_t integer;
  };
  const Case cases[] = {
      {"12.50", "12.5", 12},
      {"-0.75", "-0.75", 0},
      {"  -12.5x", "-12.5", -12},
      {"1e3", "1000", 1000},
      {"1.5E-2", "0.015", 0},
      {"25e+1", "250", 250},
      {"abc", "0", 0},
      {"-0", "0", 0},
      {"-0.000", "0", 0},
      {".5", "0.5", 0},
      {"4294967301", "4294967301", 5},  // integer read mod 2^32
      {"0.00000000000000000000000000000001", "0.00000000000000000000000000000001", 0},
      {"0.000000000000000000000000000000019", "0.00000000000000000000000000000001", 0},
      {"123456789012345678901234567890123", "23456789012345678901234567890123", 0x4ae53e3},
  };
  for (const Case& c : cases) {
    Decimal d = D(c.text);
    EXPECT_EQ(d.ToText(), c.result) << c.text;
    // Texts of 33 or more characters, the last three rows, are compared as text only.
    if (std::string(c.text).size() < 33) {
      EXPECT_EQ(d.ToInteger(), c.integer) << c.text;
    }
  }
  EXPECT_FALSE(D("-0").IsNegative());
  // The lowest int32_t is written as a difference because 2147483648 does not fit in an int, so
  // its negation would have a wider type.
  EXPECT_EQ(Decimal::FromInteger(-2147483648LL).ToInteger(), -2147483647 - 1);
  // Digit counts places as powers of ten: -2 is the hundredths.
  EXPECT_EQ(D("1.25").Digit(-2), 5);
  EXPECT_DOUBLE_EQ(D("-2.5").ToDouble(), -2.5);
}

TEST(DecimalTest, ExactSumsProductsAndComparison) {
  EXPECT_EQ((D("0.1") + D("0.2")).ToText(), "0.3");
  EXPECT_EQ((D("1") - D("1.5")).ToText(), "-0.5");
  EXPECT_EQ((D("-1.5") + D("1.5")).ToText(), "0");
  // Zero must not keep a sign, whether it comes from a sum, from text or from rounding.
  EXPECT_FALSE((D("-1.5") + D("1.5")).IsNegative());
  EXPECT_EQ((D("1.5") * D("-2")).ToText(), "-3");
  EXPECT_EQ((D("0.1") * D("0.1")).ToText(), "0.01");
  EXPECT_EQ((D("1e-20") * D("1e-20")).ToText(), "0");  // below 10^-32: cut
  EXPECT_EQ((D("99999999999999999999999999999999") * D("10")).ToText(),
            "99999999999999999999999999999990");  // above 10^31: cut
  EXPECT_LT(Compare(D("-2"), D("1")), 0);
  EXPECT_LT(Compare(D("-2"), D("-1")), 0);
  EXPECT_GT(Compare(D("1.01"), D("1.001")), 0);
  EXPECT_EQ(Compare(D("1.50"), D("1.5")), 0);
}

// 2/3 ends in 7 at the 31st place, and -2/3 has the same digits, since rounding looks at the size
// and not the sign. 1/7 goes on with a 4 after its 31st place, so it is rounded down.
TEST(DecimalTest, DivisionRoundsTo31PlacesHalfAwayFromZero) {
  struct Case {
    const char* a;
    const char* b;
    std::string quotient;
  };
  const Case cases[] = {
      {"1", "3", "0." + std::string(31, '3')},
      {"2", "3", "0." + std::string(30, '6') + "7"},
      {"-2", "3", "-0." + std::string(30, '6') + "7"},
      {"1", "8", "0.125"},
      {"10", "4", "2.5"},
      {"1", "7", "0.1428571428571428571428571428571"},
      {"1.23", "0.01", "123"},  // a power of ten moves the digits
      {"1", "10", "0.1"},
      {"1e-32", "10", "0"},
      {"5", "0", "0"},  // division by zero gives zero
      {"0", "7", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((D(c.a) / D(c.b)).ToText(), c.quotient) << c.a << " / " << c.b;
  }
}

// Halves round away from zero: 2.345 becomes 2.35 and -2.345 becomes -2.35. A carry can run
// through all the digits, as from 9.995 to 10, and trailing zeros are not written. Asking for 32
// places changes nothing.
TEST(DecimalTest, RoundingToPlaces) {
  struct Case {
    const char* value;
    int places;
    const char* result;
  };
  const Case cases[] = {
      {"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"2.344", 2, "2.34"}, {"9.995", 2, "10"},
      {"0.5", 0, "1"},      {"-0.4", 0, "0"},       {"1.25", 32, "1.25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(D(c.value).Rounded(c.places).ToText(), c.result) << c.value;
  }
  EXPECT_FALSE(D("-0.4").Rounded(0).IsNegative());
}

TEST(DecimalTest, DecimalStack) {
  ResetDecimalStack();
  ResetStringStack();
  PushCopy("12.50");
  PushDecimalText();
  EXPECT_EQ(StringStackDepth(), 0u);
  EXPECT_EQ(PopDecimalInteger(), 12);
  PushCopy("-0.75");
  PushDecimalText();
  EXPECT_EQ(PopDecimalInteger(), 0);

  // The left operand is pushed first: 7 then 2 divides as 7 / 2. The comparison below uses the
  // same order and removes both operands, or the depth at the end would not be 0.
  PushDecimalInteger(7);
  PushDecimalInteger(2);
  DecimalDivide();
  EXPECT_EQ(PopDecimal().ToText(), "3.5");
  PushDecimalInteger(7);
  PushDecimalInteger(2);
  EXPECT_GT(DecimalCompare(), 0);
  PushDecimalInteger(6);
  PushDecimalInteger(-7);
  DecimalMultiply();
  EXPECT_EQ(PopDecimalInteger(), -42);
  PushDecimal(D("1234.565"));
  // The formatted text goes to the string stack. The value is rounded to the picture's two places
  // and set to the right in its ten characters.
  PopDecimalFormatted(CompilePicture("@n10.2"));
  EXPECT_EQ(PopString(), "  1,234.57");
  EXPECT_EQ(DecimalStackDepth(), 0u);
}

class DecimalStackTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDecimalStack(); }
  // The handler refers to a variable of the test body that no longer exists here, so it has to be
  // taken off before another test can raise a fatal error.
  void TearDown() override {
    ResetDecimalStack();
    SetStopBoxHandler(nullptr);
    SetShutdownUnderway(false);
  }
};

TEST_F(DecimalStackTest, StackLimitsRaiseTheFatalError) {
  std::vector<std::string> boxes;
  SetStopBoxHandler([&](std::string_view, std::string_view text) { boxes.emplace_back(text); });
  SetShutdownUnderway(true);
  // The loop runs to kDecimalStackDepth inclusive, so it pushes one value too many. That last push
  // raises the error and is not stored, which leaves 9 on top.
  for (size_t i = 0; i <= kDecimalStackDepth; ++i) PushDecimalInteger(static_cast<int32_t>(i));
  EXPECT_EQ(DecimalStackDepth(), kDecimalStackDepth);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Internal error 01 : Decimal Stack Error");
  EXPECT_EQ(PopDecimalInteger(), 9);
  ResetDecimalStack();
  // Popping from an empty stack raises a fatal error as well, the second box, and gives 0.
  EXPECT_EQ(PopDecimalInteger(), 0);
  EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
}  // namespace cantaro::values
