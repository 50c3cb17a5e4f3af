/*
 * Converts and compares values that hold an integer, a real or a string. The functions first test
 * which type is held and take the direct path for it; mixed cases go through the real form.
 * Reading numbers from text, truncating, formatting reals and collating are left to helpers, so
 * their rules apply here too.
 */
#include "values/expr_value.h"

#include "values/expr_locale.h"

namespace cantaro::values {

ExprType TypeOf(const ExprValue& value) {
  // The indexes follow the order of the types in the ExprValue variant; reordering those needs a
  // change here.
  switch (value.index()) {
    case 0: return ExprType::kInteger;
    case 1: return ExprType::kReal;
    default: return ExprType::kString;
  }
}

double ToReal(const ExprValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return *i;
  if (const auto* r = std::get_if<double>(&value)) return *r;
  return RealFromText(std::get<std::string>(value));
}

int32_t ToInteger(const ExprValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return *i;
  return TruncateTolerant(ToReal(value));
}

std::string ToText(const ExprValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
  // A negative zero (0 * -1, ROUND(-0.4, 1)) is shown as the zero it equals.
  if (const auto* r = std::get_if<double>(&value)) return *r == 0.0 ? "0" : RealText(*r);
  return std::get<std::string>(value);
}

bool IsTrue(const ExprValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return *i != 0;
  if (const auto* r = std::get_if<double>(&value)) return *r != 0.0;
  // The string "0" is true, unlike the integer 0, while an empty or all-blank string is false.
  return std::get<std::string>(value).find_first_not_of(' ') != std::string::npos;
}

ExprValue ConvertTo(const ExprValue& value, ExprType type) {
  switch (type) {
    case ExprType::kInteger: return ToInteger(value);
    case ExprType::kReal: return ToReal(value);
    case ExprType::kString: break;
  }
  return ToText(value);
}

int CompareValues(const ExprValue& a, const ExprValue& b) {
  const auto* ia = std::get_if<int32_t>(&a);
  const auto* ib = std::get_if<int32_t>(&b);
  if (ia && ib) return *ia < *ib ? -1 : *ia > *ib ? 1 : 0;
  const auto* sa = std::get_if<std::string>(&a);
  const auto* sb = std::get_if<std::string>(&b);
  if (sa && sb) return CompareCollated(*sa, *sb);
  // A mixed pair ends here: the integer 10 and the string "10" are compared as two reals.
  return CompareReals(ToReal(a), ToReal(b));
}

}  // namespace cantaro::values
