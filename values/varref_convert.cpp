/*
 * Converts between text, doubles, 32-bit integers and decimals for the variable reference classes.
 * Text is read leniently: the longest numeric prefix counts and the rest is ignored. Comparing and
 * truncating reals share one tolerance, RealsRealsNearlyEqual, so rounding noise in the last bits
 * changes neither result. The functions keep no state.
 */
#include "values/varref_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace cantaro::values {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

size_t NumberPrefixLength(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // The exponent counts only if a digit follows, so "12e" and "12e+" both give the prefix "12".
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

double RealFromText(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  // Leading blanks count towards the 39 characters, because they are skipped only after the cut.
  if (text.size() > 39) text = text.substr(0, 39);
  const size_t begin = std::min(text.find_first_not_of(' '), text.size());
  const size_t length = NumberPrefixLength(text.substr(begin));
  if (length == 0) return 0.0;
  return std::strtod(std::string(text.substr(begin, length)).c_str(), nullptr);
}

std::string RealText(double value) {
  if (value == 0.0) return "0";  // negative zero too
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14g", value);
  std::string text = buffer;
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

bool RealsRealsNearlyEqual(double a, double b) {
  const double difference = a - b;
  if (difference == 0.0) return true;
  if (!std::isfinite(difference)) return false;
  const int exponent_difference = std::ilogb(difference);
  const int exponent_a = a == 0.0 ? 0 : std::ilogb(a);
  const int exponent_b = b == 0.0 ? 0 : std::ilogb(b);
  // Equal means a difference below roughly 2^-50 of the larger value. For 0.1 + 0.2 against 0.3
  // the exponents are -54 and -2, and -54 < -52 holds. Zero is given exponent 0, so 1e-20 equals
  // 0.
  return exponent_difference < exponent_a - 50 || exponent_difference < exponent_b - 50;
}

int CompareReals(double a, double b) {
  if (RealsRealsNearlyEqual(a, b)) return 0;
  return a < b ? -1 : 1;
}

int32_t TruncateTolerant(double value) {
  if (std::isnan(value)) return 0;
  const double truncated = std::trunc(value);
  const double next = value >= 0 ? truncated + 1 : truncated - 1;
  // 2.9999999999999996 becomes 3, while 2.9 becomes 2.
  const double result = RealsRealsNearlyEqual(value, next) ? next : truncated;
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  // Clamping comes before the cast, which is undefined for a double outside the int32_t range.
  if (result <= kMin) return std::numeric_limits<int32_t>::min();
  if (result >= kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(result);
}

Decimal DecimalFromReal(double value, bool* fits) {
  const bool ok = std::isfinite(value) && std::fabs(value) < 1e32;
  if (fits) *fits = ok;
  if (!ok) return Decimal();
  // The shortest of 1..15 significant digits that reads back as the same double, else 15.
  char buffer[64];
  // 0.1 stops at one digit ("1e-01"). One third never reads back equal, so the buffer keeps the
  // 15-digit text of the last pass.
  for (int digits = 1; digits <= 15; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return Decimal::FromText(buffer);
}

int CompareDecimals(const Decimal& a, const Decimal& b) {
  const int result = Compare(a, b);
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

}  // namespace cantaro::values
