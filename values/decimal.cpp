/*
 * Exact decimal arithmetic on magnitudes held as digit vectors, plus a stack machine on top of it.
 * An operator typically takes the magnitudes of its operands, works out the sign separately,
 * computes digit by digit and lets FromMagnitude cut the result back to 64 cells. Trim then
 * restores the range of cells in use and the positive sign of zero, which IsZero, Compare and the
 * conversions rely on. The stack functions pop their operands, apply these operators and push the
 * result onto one process-wide stack; text comes from and goes to the string stack.
 */
#include "values/decimal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "values/fatal.h"
#include "values/messages.h"
#include "values/picture.h"
#include "values/string_stack.h"

namespace cantaro::values {
namespace {

// Magnitudes as little-endian digit vectors; index 0 is cell 0 (10^-32) for a number.
using Digits = std::vector<uint8_t>;

// Leading zeros sit at the back of the vector. One digit is kept, so zero is {0} and never an
// empty vector.
void Normalise(Digits& d) {
  while (d.size() > 1 && d.back() == 0) d.pop_back();
  if (d.empty()) d.push_back(0);
}

// Digits missing from the shorter operand read as 0, so operands of different lengths compare by
// value, normalised or not.
int CompareDigits(const Digits& a, const Digits& b) {
  size_t size = std::max(a.size(), b.size());
  for (size_t i = size; i-- > 0;) {
    uint8_t x = i < a.size() ? a[i] : 0;
    uint8_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

Digits AddDigits(const Digits& a, const Digits& b) {
  // The extra digit takes the last carry: 99 + 1 needs three digits for 100.
  Digits sum(std::max(a.size(), b.size()) + 1, 0);
  int carry = 0;
  for (size_t i = 0; i < sum.size(); ++i) {
    int value = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    sum[i] = static_cast<uint8_t>(value % 10);
    carry = value / 10;
  }
  Normalise(sum);
  return sum;
}

// a - b for a >= b.
Digits SubtractDigits(const Digits& a, const Digits& b) {
  // Since a >= b, no borrow is left after the last digit; with a smaller a the final borrow would
  // be lost and the result wrong.
  Digits difference(a);
  int borrow = 0;
  for (size_t i = 0; i < difference.size(); ++i) {
    int value = difference[i] - borrow - (i < b.size() ? b[i] : 0);
    borrow = value < 0;
    difference[i] = static_cast<uint8_t>(value + (borrow ? 10 : 0));
  }
  Normalise(difference);
  return difference;
}

Digits MultiplyDigits(const Digits& a, const Digits& b) {
  // Column sums are collected without carrying. With at most 64 digits in each operand a column
  // stays at or below 64 * 81 = 5184, so the carries can wait for the second loop.
  std::vector<uint32_t> product(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) product[i + j] += a[i] * b[j];
  }
  Digits out(product.size() + 1, 0);
  uint32_t carry = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t value = carry + (i < product.size() ? product[i] : 0);
    out[i] = static_cast<uint8_t>(value % 10);
    carry = value / 10;
  }
  Normalise(out);
  return out;
}

// floor(a / b) for b != 0, digit by digit from the most significant digit of a.
Digits DivideDigits(const Digits& a, const Digits& b) {
  Digits quotient(a.size(), 0);
  Digits remainder{0};
  for (size_t i = a.size(); i-- > 0;) {
    // Inserting at the front multiplies the remainder by ten and adds the next digit of a.
    // Normalise removes the zero that a remainder of 0 would otherwise leave as a leading digit.
    remainder.insert(remainder.begin(), a[i]);
    Normalise(remainder);
    uint8_t q = 0;
    // The remainder was below b before the new digit came in, so it is now below 10 * b and the
    // loop runs at most nine times. With b = 0 it would never end, so callers must rule that out.
    while (CompareDigits(remainder, b) >= 0) {
      remainder = SubtractDigits(remainder, b);
      ++q;
    }
    quotient[i] = q;
  }
  Normalise(quotient);
  return quotient;
}

}  // namespace

// Friends need the cells; these two helpers convert between a Decimal and its magnitude.
struct DecimalAccess {
  // Index 0 stays cell 0, so two magnitudes are aligned without further scaling. The number 1
  // becomes 33 digits: 32 zeros and then the 1.
  static Digits Magnitude(const Decimal& d) {
    Digits digits(d.cells_.begin(), d.cells_.end());
    Normalise(digits);
    return digits;
  }
  // Cells from a magnitude whose digit `offset` lands in cell 0; digits outside the 64
  // cells are cut.
  static Decimal FromMagnitude(const Digits& digits, size_t offset, bool negative) {
    Decimal d;
    for (int cell = 0; cell < kDecimalCells; ++cell) {
      size_t index = offset + static_cast<size_t>(cell);
      if (index < digits.size()) d.cells_[cell] = digits[index];
    }
    d.negative_ = negative;
    d.Trim();
    return d;
  }
};

// Recomputes low_, high_ and the sign from the cells and must follow any direct change to them.
// The units cell is kept in the range: 0.05 gives low_ 30 and high_ 32, while 1200 gives low_ 32
// and high_ 35.
void Decimal::Trim() {
  low_ = kDecimalUnitsCell;
  high_ = kDecimalUnitsCell;
  for (int cell = 0; cell < kDecimalUnitsCell; ++cell) {
    if (cells_[cell] != 0) {
      low_ = cell;
      break;
    }
  }
  for (int cell = kDecimalCells - 1; cell > kDecimalUnitsCell; --cell) {
    if (cells_[cell] != 0) {
      high_ = cell;
      break;
    }
  }
  // IsZero reads low_ and high_, so this comes last. It rules out a negative zero, which Compare
  // would otherwise order below zero.
  if (IsZero()) negative_ = false;
}

Decimal Decimal::FromInteger(int64_t value) {
  Decimal d;
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude 2^63 does
  // not fit the signed type.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  for (int cell = kDecimalUnitsCell; magnitude != 0 && cell < kDecimalCells; ++cell) {
    d.cells_[cell] = static_cast<uint8_t>(magnitude % 10);
    magnitude /= 10;
  }
  d.negative_ = value < 0;
  d.Trim();
  return d;
}

// The digits are collected first, because the power of the leading one depends on how many follow
// and on the exponent. "12.5e1" puts 1, 2 and 5 into cells 34, 33 and 32, which is 125.
Decimal Decimal::FromText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  std::string integer_digits, fraction_digits;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') integer_digits += text[i++];
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') fraction_digits += text[i++];
  }
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) exponent_negative = text[i++] == '-';
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Beyond a few hundred every digit falls outside the cells anyway.
      exponent = std::min<int64_t>(exponent * 10 + (text[i++] - '0'), 1000);
    }
    if (exponent_negative) exponent = -exponent;
  }
  Decimal d;
  auto place = [&](char digit, int64_t power) {
    int64_t cell = kDecimalUnitsCell + power + exponent;
    // A digit that falls outside the cells is dropped without rounding.
    if (cell >= 0 && cell < kDecimalCells) d.cells_[cell] = static_cast<uint8_t>(digit - '0');
  };
  for (size_t k = 0; k < integer_digits.size(); ++k) {
    place(integer_digits[k], static_cast<int64_t>(integer_digits.size() - 1 - k));
  }
  for (size_t k = 0; k < fraction_digits.size(); ++k) {
    place(fraction_digits[k], -1 - static_cast<int64_t>(k));
  }
  d.negative_ = negative;
  d.Trim();
  return d;
}

int Decimal::Digit(int power) const {
  int cell = kDecimalUnitsCell + power;
  return cell >= 0 && cell < kDecimalCells ? cells_[cell] : 0;
}

int32_t Decimal::ToInteger() const {
  // Unsigned arithmetic gives the documented wrap modulo 2^32, where signed overflow would be
  // undefined: 4294967297 gives 1.
  uint32_t value = 0;
  for (int cell = high_; cell >= kDecimalUnitsCell; --cell) value = value * 10 + cells_[cell];
  if (negative_) value = 0u - value;
  return static_cast<int32_t>(value);
}

double Decimal::ToDouble() const {
  // The cells in use are read as one whole number and scaled once at the end: 12.5 is 125 * 10^-1.
  // Long numbers are subject to the precision of a double.
  double value = 0;
  for (int cell = high_; cell >= low_; --cell) value = value * 10 + cells_[cell];
  value *= std::pow(10.0, low_ - kDecimalUnitsCell);
  return negative_ ? -value : value;
}

std::string Decimal::ToText() const {
  std::string text = negative_ ? "-" : "";
  // high_ is never below the units cell, so at least one integer digit is written and 0.75 gets
  // its leading 0.
  for (int cell = high_; cell >= kDecimalUnitsCell; --cell)
    text += static_cast<char>('0' + cells_[cell]);
  if (low_ < kDecimalUnitsCell) {
    text += '.';
    for (int cell = kDecimalUnitsCell - 1; cell >= low_; --cell) {
      text += static_cast<char>('0' + cells_[cell]);
    }
  }
  return text;
}

Decimal Decimal::Negated() const {
  Decimal d = *this;
  d.negative_ = !negative_;
  d.Trim();
  return d;
}

Decimal Decimal::Rounded(int places) const {
  places = std::clamp(places, 0, kDecimalFractionDigits);
  // cut is the lowest cell kept and the one below it decides. Rounding 2.345 to 2 places gives cut
  // 30; cell 29 holds 5, so 2.34 is raised by 0.01 to 2.35.
  int cut = kDecimalUnitsCell - places;
  // With 32 places nothing is dropped, and there is no cell below cut to look at.
  if (cut == 0) return *this;
  Digits digits = DecimalAccess::Magnitude(*this);
  // Magnitude strips leading zeros, so a small number may have fewer digits than cut; the full
  // length keeps the accesses below in range.
  digits.resize(kDecimalCells, 0);
  bool round_up = digits[cut - 1] >= 5;
  std::fill(digits.begin(), digits.begin() + cut, 0);
  if (round_up) {
    Digits one(static_cast<size_t>(cut) + 1, 0);
    one[cut] = 1;
    digits = AddDigits(digits, one);
  }
  return DecimalAccess::FromMagnitude(digits, 0, negative_);
}

// Equal signs add the magnitudes. Otherwise the smaller is subtracted from the larger, whose sign
// wins: 5 + -8 takes 8 - 5 and gives -3.
Decimal operator+(const Decimal& a, const Decimal& b) {
  Digits x = DecimalAccess::Magnitude(a);
  Digits y = DecimalAccess::Magnitude(b);
  if (a.negative_ == b.negative_)
    return DecimalAccess::FromMagnitude(AddDigits(x, y), 0, a.negative_);
  if (CompareDigits(x, y) >= 0) {
    return DecimalAccess::FromMagnitude(SubtractDigits(x, y), 0, a.negative_);
  }
  return DecimalAccess::FromMagnitude(SubtractDigits(y, x), 0, b.negative_);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + b.Negated(); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  // Both magnitudes carry 32 fraction digits, the product 64: cell 0 is its digit 32.
  Digits product = MultiplyDigits(DecimalAccess::Magnitude(a), DecimalAccess::Magnitude(b));
  // The lower 32 product digits are cut, not rounded. For 0.5 * 0.5 the digits 2 and 5 stand at 63
  // and 62 and land in cells 31 and 30, giving 0.25.
  return DecimalAccess::FromMagnitude(product, kDecimalFractionDigits, a.negative_ != b.negative_);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  if (b.IsZero()) return Decimal();
  bool negative = a.negative_ != b.negative_;
  Digits x = DecimalAccess::Magnitude(a);
  Digits y = DecimalAccess::Magnitude(b);
  // A power of ten only moves the digits.
  if (b.low_ == b.high_ && b.cells_[b.high_] == 1) {
    int shift = b.high_ - kDecimalUnitsCell;  // dividing by 10^shift
    Decimal d;
    for (int cell = 0; cell < kDecimalCells; ++cell) {
      int from = cell + shift;
      if (from >= 0 && from < kDecimalCells) d.cells_[cell] = a.cells_[from];
    }
    d.negative_ = negative;
    d.Trim();
    return d;
  }
  // x / y scaled by 10^32 gives the quotient with cell 0 = 10^-32; round it at cell 1.
  x.insert(x.begin(), kDecimalFractionDigits, 0);
  Digits quotient = DivideDigits(x, y);
  quotient.resize(std::max<size_t>(quotient.size(), 2), 0);
  // Digit 0 stands for 10^-32 and only decides the rounding: 2 / 3 has a 6 there, so the last
  // digit kept, at 10^-31, becomes 7.
  bool round_up = quotient[0] >= 5;
  quotient[0] = 0;
  if (round_up) quotient = AddDigits(quotient, Digits{0, 1});
  return DecimalAccess::FromMagnitude(quotient, 0, negative);
}

// Different signs settle the order at once, which works because zero is never negative. For two
// negative numbers the result is turned round: -5 has the larger magnitude but compares below -3.
int Compare(const Decimal& a, const Decimal& b) {
  if (a.negative_ != b.negative_) return a.negative_ ? -1 : 1;
  int magnitude = CompareDigits(DecimalAccess::Magnitude(a), DecimalAccess::Magnitude(b));
  return a.negative_ ? -magnitude : magnitude;
}

// --- The decimal stack ---------------------------------------------------------------------

namespace {

// Only the first count entries are live; values above them are left over from earlier pops.
struct DecimalStack {
  std::array<Decimal, kDecimalStackDepth> entries;
  size_t count = 0;
};

DecimalStack& TheDecimalStack() {
  static DecimalStack stack;
  return stack;
}

void DecimalFault() { RaiseFatal(kMsgInternalError01, kDecimalStackError); }

// The top number, popped; zero after the fatal error when the stack is empty.
Decimal Pop() {
  DecimalStack& stack = TheDecimalStack();
  if (stack.count == 0) {
    DecimalFault();
    return Decimal();
  }
  return stack.entries[--stack.count];
}

// The number pushed last is the right operand: pushing 10 and then 4 before DecimalSubtract gives
// 6. With a single entry the second Pop raises the fatal error and supplies zero as the left
// operand.
template <typename Operation>
void Combine(Operation operation) {
  Decimal top = Pop();
  Decimal second = Pop();
  PushDecimal(operation(second, top));
}

}  // namespace

void PushDecimal(const Decimal& value) {
  DecimalStack& stack = TheDecimalStack();
  if (stack.count >= kDecimalStackDepth) return DecimalFault();
  stack.entries[stack.count++] = value;
}

void PushDecimalInteger(int32_t value) { PushDecimal(Decimal::FromInteger(value)); }

// The text leaves the string stack before PushDecimal checks for room, so it is consumed even when
// the decimal stack is full.
void PushDecimalText() { PushDecimal(Decimal::FromText(PopString())); }

void DecimalAdd() {
  Combine([](const Decimal& a, const Decimal& b) { return a + b; });
}
void DecimalSubtract() {
  Combine([](const Decimal& a, const Decimal& b) { return a - b; });
}
void DecimalMultiply() {
  Combine([](const Decimal& a, const Decimal& b) { return a * b; });
}
void DecimalDivide() {
  Combine([](const Decimal& a, const Decimal& b) { return a / b; });
}

// Unlike the arithmetic functions this leaves no result on the stack. Pushing 3 and then 5 returns
// a negative number.
int DecimalCompare() {
  Decimal top = Pop();
  Decimal second = Pop();
  return Compare(second, top);
}

Decimal PopDecimal() { return Pop(); }
int32_t PopDecimalInteger() { return Pop().ToInteger(); }
void PopDecimalFormatted(const Picture& picture) { PushCopy(FormatValue(Pop(), picture)); }
size_t DecimalStackDepth() { return TheDecimalStack().count; }
void ResetDecimalStack() { TheDecimalStack().count = 0; }

}  // namespace cantaro::values
