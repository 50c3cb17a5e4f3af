// The conversions every variable reference and picture shares: text to real, real to
// text, the tolerant truncation of reals to integers, the near-equality of reals, and
// reals to exact decimals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "values/decimal.h"

namespace cantaro::values {

// The length of the number at the start of `text` (no blanks before it): an optional
// sign, digits with an optional "." and more digits (at least one digit in all), and an
// optional exponent: "e" or "E", an optional sign and at least one digit (an "e" without
// digits is not part of the number). 0 when the text does not start with a number.
size_t NumberPrefixLength(std::string_view text);

// Reads text as a real: trailing blanks removed, at most the first 39 characters taken;
// leading blanks, an optional sign, digits, an optional "." with digits, an optional
// exponent. Reading stops at the first character that does not fit; text without a number
// gives 0. Magnitudes beyond the double range give +-infinity.
double RealFromText(std::string_view text);

// A real with at most 14 significant digits in the C library's general form, without a
// trailing ".": 3.5 -> "3.5", 2.0 -> "2", 1e20 -> "1e+20", -0.0 -> "0".
std::string RealText(double value);

// True when a - b is 0, or when the binary exponent of a - b is more than 50 below the
// binary exponent of a or of b (an operand of 0 counts with the exponent of 1.0).
bool RealsRealsNearlyEqual(double a, double b);

// -1, 0 or 1: the sign of (a - b), nearly equal reals being equal.
int CompareReals(double a, double b);

// The tolerant truncation: r truncated toward zero, or the next integer away from zero
// when r is nearly equal to it (2.9999999999999996 -> 3, 2.5 -> 2). Values beyond the
// 32-bit range saturate; NaN gives 0.
int32_t TruncateTolerant(double value);

// The decimal expansion of a real: its shortest form of at most 15 significant digits, so
// that 2.675 is 2.675 and 0.1 + 0.2 is 0.3 (the binary noise below the 15th digit is not
// carried into exact arithmetic). Magnitudes of 10^32 and above, and non-finite values,
// have no decimal (`fits` false; the result is then zero).
Decimal DecimalFromReal(double value, bool* fits = nullptr);

// -1, 0 or 1: the sign of (a - b), exactly.
int CompareDecimals(const Decimal& a, const Decimal& b);

// -1, 0 or 1.
inline int SignOf(int64_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace cantaro::values
