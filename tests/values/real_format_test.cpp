// The 4- and 8-byte binary real formats.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "values/real_format.h"

namespace cantaro::values {
namespace {

// Shows the byte order: the exponent is the last byte, biased so that 1.0 gives 0x81, and the top
// bit of the byte before it is the sign. 10.0 is 1.25 * 2^3, so its exponent byte is 0x81 + 3 =
// 0x84, and the fraction .25 leaves 0x20, as the leading 1 is not stored.
TEST(RealFormatTest, KnownBytes) {
  struct Case {
    double value;
    uint8_t four[4];
    uint8_t eight[8];
  };
  const Case cases[] = {
      {1.0, {0x00, 0x00, 0x00, 0x81}, {0, 0, 0, 0, 0, 0, 0x00, 0x81}},
      {-1.0, {0x00, 0x00, 0x80, 0x81}, {0, 0, 0, 0, 0, 0, 0x80, 0x81}},
      {0.5, {0x00, 0x00, 0x00, 0x80}, {0, 0, 0, 0, 0, 0, 0x00, 0x80}},
      {10.0, {0x00, 0x00, 0x20, 0x84}, {0, 0, 0, 0, 0, 0, 0x20, 0x84}},
      {0.0, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto four = EncodeReal4(c.value);
    const auto eight = EncodeReal8(c.value);
    EXPECT_EQ(std::memcmp(four.data(), c.four, 4), 0) << c.value;
    EXPECT_EQ(std::memcmp(eight.data(), c.eight, 8), 0) << c.value;
    EXPECT_EQ(DecodeReal4(c.four), c.value);
    EXPECT_EQ(DecodeReal8(c.eight), c.value);
  }
}

TEST(RealFormatTest, RoundTrips) {
  // 1.7e38 lies just below 2^127 and so takes the highest exponent byte, 255.
  for (double value : {3.141592653589793, -2.5e-30, 1e30, 123456.789, -0.1, 1.7e38}) {
    const auto eight = EncodeReal8(value);
    EXPECT_EQ(DecodeReal8(eight.data()), value) << value;  // all 52 mantissa bits kept
    const auto four = EncodeReal4(value);
    const double back = DecodeReal4(four.data());
    EXPECT_LE(std::fabs(back - value), std::fabs(value) * 0x1p-23) << value;  // 23 bits kept
    EXPECT_LE(std::fabs(back), std::fabs(value)) << value;                    // truncated
  }
}

// Both sizes have a single exponent byte, so the 8-byte form has no wider range than the 4-byte
// one and 1e300 fits neither.
TEST(RealFormatTest, OutOfRangeValues) {
  // Too large: the exponent byte saturates at 255.
  EXPECT_EQ(EncodeReal4(1e300)[3], 255);
  EXPECT_EQ(EncodeReal8(-1e300)[7], 255);
  // Saturation must not lose the sign.
  EXPECT_EQ(EncodeReal8(-1e300)[6] & 0x80, 0x80);
  EXPECT_EQ(EncodeReal8(INFINITY)[7], 255);
  // Too small, denormal or NaN: zero.
  for (double value : {1e-300, 4.9e-324, -1e-40, static_cast<double>(NAN)}) {
    const auto four = EncodeReal4(value);
    const auto eight = EncodeReal8(value);
    EXPECT_EQ(DecodeReal4(four.data()), 0.0) << value;
    EXPECT_EQ(DecodeReal8(eight.data()), 0.0) << value;
    // An exponent byte of zero is what marks the value zero.
    EXPECT_EQ(four[3], 0) << value;
  }
}

}  // namespace
}  // namespace cantaro::values
