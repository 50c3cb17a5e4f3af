// Values of the expression evaluator: integers, reals and strings, and the conversions and
// comparisons between them that every operator and built-in function uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "values/varref_convert.h"

namespace cantaro::values {

// The value type of an expression node; the numbers are the result-type codes of the
// function table (1 integer, 2 real, 4 string).
enum class ExprType : uint8_t { kInteger = 1, kReal = 2, kString = 4 };

// One value: a 32-bit integer, a double or a string of any bytes.
using ExprValue = std::variant<int32_t, double, std::string>;

ExprType TypeOf(const ExprValue& value);

// The value as a real: integers exactly, strings read as a number (RealFromText).
double ToReal(const ExprValue& value);

// The value as an integer: reals by TruncateTolerant, strings read as a real first.
int32_t ToInteger(const ExprValue& value);

// The value as text: integers in decimal, reals by RealText.
std::string ToText(const ExprValue& value);

// Truth: a number is true when it is not zero, a string when it holds a non-blank byte.
bool IsTrue(const ExprValue& value);

// Converts `value` to `type`.
ExprValue ConvertTo(const ExprValue& value, ExprType type);

// The comparison of two values: integers with integers exactly, strings with strings by
// the collating sequence with trailing blanks not counting, anything else as reals
// (nearly equal reals are equal). Negative, 0 or positive.
int CompareValues(const ExprValue& a, const ExprValue& b);

}  // namespace cantaro::values
