// Values of the expression evaluator: integers, reals and strings, and the conversions and
// comparisons between them that every operator and built-in function uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace cantaro::values {

// The value type of an expression node; the numbers are the result-type codes of the
// function table (1 integer, 2 real, 4 string).
enum class ExprType : uint8_t { kInteger = 1, kReal = 2, kString = 4 };

// One value: a 32-bit integer, a double or a string of any bytes.
using ExprValue = std::variant<int32_t, double, std::string>;

ExprType TypeOf(const ExprValue& value);

// The value as a real: integers exactly, strings read as a number (ReadTextAsReal).
double ToReal(const ExprValue& value);

// The value as an integer: reals by TruncateReal, strings read as a real first.
int32_t ToInteger(const ExprValue& value);

// The value as text: integers in decimal, reals by RealToText.
std::string ToText(const ExprValue& value);

// Truth: a number is true when it is not zero, a string when it holds a non-blank byte.
bool IsTrue(const ExprValue& value);

// Converts `value` to `type`.
ExprValue ConvertTo(const ExprValue& value, ExprType type);

// A real in the general form with at most 14 significant digits and no trailing ".":
// 3.5 -> "3.5", 2.0 -> "2", 1e20 -> "1e+20".
std::string RealToText(double value);

// Reads text as a real: trailing blanks are removed, at most the first 39 characters are
// taken; leading blanks, an optional sign, digits, an optional "." with digits and an
// optional exponent; reading stops at the first character that does not fit and text
// without a number gives 0.
double ReadTextAsReal(std::string_view text);

// Tolerant truncation of a real to an integer: the next integer away from zero when the
// real is nearly equal to it, else the real truncated toward zero. Saturates at the
// 32-bit limits; NaN gives 0.
int32_t TruncateReal(double value);

// True when a - b is 0 or its binary exponent lies more than 50 below that of a or of b
// (an operand of 0 counts with the exponent of 1.0).
bool NearlyEqual(double a, double b);

// The comparison of two values: integers with integers exactly, strings with strings by
// the collating sequence with trailing blanks not counting, anything else as reals
// (nearly equal reals are equal). Negative, 0 or positive.
int CompareValues(const ExprValue& a, const ExprValue& b);

}  // namespace cantaro::values
