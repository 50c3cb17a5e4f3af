#include "values/expr_value.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "values/expr_locale.h"

namespace cantaro::values {

ExprType TypeOf(const ExprValue& value) {
  switch (value.index()) {
    case 0:
      return ExprType::kInteger;
    case 1:
      return ExprType::kReal;
    default:
      return ExprType::kString;
  }
}

double ToReal(const ExprValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return *i;
  if (const auto* r = std::get_if<double>(&value)) return *r;
  return ReadTextAsReal(std::get<std::string>(value));
}

int32_t ToInteger(const ExprValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return *i;
  return TruncateReal(ToReal(value));
}

std::string ToText(const ExprValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
  if (const auto* r = std::get_if<double>(&value)) return RealToText(*r);
  return std::get<std::string>(value);
}

bool IsTrue(const ExprValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return *i != 0;
  if (const auto* r = std::get_if<double>(&value)) return *r != 0.0;
  return std::get<std::string>(value).find_first_not_of(' ') != std::string::npos;
}

ExprValue ConvertTo(const ExprValue& value, ExprType type) {
  switch (type) {
    case ExprType::kInteger:
      return ToInteger(value);
    case ExprType::kReal:
      return ToReal(value);
    case ExprType::kString:
      break;
  }
  return ToText(value);
}

std::string RealToText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14g", value);
  std::string text = buffer;
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

double ReadTextAsReal(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  if (text.size() > 39) text = text.substr(0, 39);
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++], ++digits;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++], ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      number += 'e';
      number.append(text.substr(i + 1, j - i - 1));
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') number += text[j++];
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

bool NearlyEqual(double a, double b) {
  double difference = a - b;
  if (difference == 0.0) return true;
  if (!std::isfinite(difference)) return false;
  int exponent_difference = std::ilogb(difference);
  int exponent_a = a == 0.0 ? 0 : std::ilogb(a);
  int exponent_b = b == 0.0 ? 0 : std::ilogb(b);
  return exponent_difference < exponent_a - 50 || exponent_difference < exponent_b - 50;
}

int32_t TruncateReal(double value) {
  if (std::isnan(value)) return 0;
  double truncated = std::trunc(value);
  double next = value >= 0 ? truncated + 1 : truncated - 1;
  double result = NearlyEqual(value, next) ? next : truncated;
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  if (result <= kMin) return std::numeric_limits<int32_t>::min();
  if (result >= kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(result);
}

int CompareValues(const ExprValue& a, const ExprValue& b) {
  const auto* ia = std::get_if<int32_t>(&a);
  const auto* ib = std::get_if<int32_t>(&b);
  if (ia && ib) return *ia < *ib ? -1 : *ia > *ib ? 1 : 0;
  const auto* sa = std::get_if<std::string>(&a);
  const auto* sb = std::get_if<std::string>(&b);
  if (sa && sb) return CompareCollated(*sa, *sb);
  double ra = ToReal(a);
  double rb = ToReal(b);
  if (NearlyEqual(ra, rb)) return 0;
  return ra < rb ? -1 : 1;
}

}  // namespace cantaro::values
