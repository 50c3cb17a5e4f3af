// Decimal numbers: exact decimal arithmetic on up to 32 integer and 32 fraction digits,
// and the 10-entry decimal stack.
//
// Cells: 64 digit cells, one decimal digit each; cell 32 is the units digit, cells 33-63
// the tens up to 10^31, cells 0-31 the fractions 10^-1 down to 10^-32. A sign (negative)
// and the lowest and highest cell in use complete a number. Zero uses the one cell 32,
// holding 0, and is positive. After every operation leading and trailing zero cells are
// trimmed; digits that would land outside the 64 cells are cut (a product keeps no digits
// below 10^-32, an integer part above 10^31 loses its highest digits).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cantaro::values {

struct Picture;  // picture.h

inline constexpr int kDecimalCells = 64;
inline constexpr int kDecimalUnitsCell = 32;
inline constexpr int kDecimalFractionDigits = 32;
inline constexpr int kDecimalIntegerDigits = 32;
inline constexpr size_t kDecimalStackDepth = 10;
inline constexpr int kDivisionPlaces = 31;

class Decimal {
 public:
  Decimal() = default;  // zero

  static Decimal FromInteger(int64_t value);
  // Reads blanks, an optional "-", digits, an optional "." and digits, an optional "e"/"E"
  // with an optional sign and exponent digits; reading stops at the first other character.
  // No digits at all gives zero.
  static Decimal FromText(std::string_view text);

  bool IsZero() const { return low_ == high_ && cells_[high_] == 0; }
  bool IsNegative() const { return negative_; }
  int LowestCell() const { return low_; }
  int HighestCell() const { return high_; }
  // The digit of 10^power (power -32..31); 0 outside.
  int Digit(int power) const;

  // The integer part (towards zero) as a 32-bit number: the integer cells read modulo 2^32,
  // the sign applied.
  int32_t ToInteger() const;
  double ToDouble() const;
  // Plain text: "-" for negative numbers, the integer digits (at least "0"), and "." with
  // the fraction digits in use when there are any ("12.5", "-0.75", "0").
  std::string ToText() const;

  Decimal Negated() const;
  // Rounded to `places` fraction digits (0-32), half away from zero: cells below
  // 32 - places are dropped; when the highest dropped digit is 5 or more the lowest kept
  // cell is raised by one, with carry.
  Decimal Rounded(int places) const;

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  // The quotient developed down to 10^-32 and rounded to 31 fraction digits, half away
  // from zero. A divisor of zero gives zero (the callers check the divisor where it
  // matters; the arithmetic never traps).
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  // Negative, 0 or positive.
  friend int Compare(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }

 private:
  friend struct DecimalAccess;  // the arithmetic's digit helpers (decimal.cpp)
  void Trim();

  std::array<uint8_t, kDecimalCells> cells_{};
  bool negative_ = false;
  int low_ = kDecimalUnitsCell;
  int high_ = kDecimalUnitsCell;
};

// --- The decimal stack --------------------------------------------------------------------
// Ten entries, process-wide and unlocked like the string stack. A push onto a full stack or
// a pop of an empty one raises the fatal error 501 "Decimal Stack Error"; when RaiseFatal
// returns (shutdown) the push is dropped and a missing operand is zero.

inline constexpr std::string_view kDecimalStackError = "Decimal Stack Error";

void PushDecimal(const Decimal& value);
void PushDecimalInteger(int32_t value);
// Converts the top of the string stack (Decimal::FromText) and pops it.
void PushDecimalText();
// Replace the two top numbers by second op top.
void DecimalAdd();
void DecimalSubtract();
void DecimalMultiply();
void DecimalDivide();
// Compares second with top and pops both: negative, 0 or positive.
int DecimalCompare();
// The top number, popped.
Decimal PopDecimal();
// The top number without its fraction (towards zero), popped.
int32_t PopDecimalInteger();
// Formats the top number through `picture` (FormatValue), pops it and pushes the text
// onto the string stack (an empty string when the picture is invalid).
void PopDecimalFormatted(const Picture& picture);
size_t DecimalStackDepth();
void ResetDecimalStack();

}  // namespace cantaro::values
