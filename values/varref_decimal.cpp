// The decimal class: packed decimals (0x0A sign first, 0x0B sign last) and the unsigned
// 32-bit type 0x07, whose values above 2^31 - 1 stay exact this way.
#include <cmath>
#include <cstring>
#include <string>

#include "values/string_stack.h"
#include "values/varref_classes.h"

namespace cantaro::values::varref_detail {
namespace {

// Half-byte k of a packed field: the high half of byte k / 2 for even k.
int Nibble(const uint8_t* bytes, int k) {
  const uint8_t byte = bytes[k / 2];
  return k % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

void SetNibble(uint8_t* bytes, int k, int value) {
  uint8_t& byte = bytes[k / 2];
  if (k % 2 == 0) byte = static_cast<uint8_t>((byte & 0x0F) | (value << 4));
  else byte = static_cast<uint8_t>((byte & 0xF0) | (value & 0x0F));
}

uint32_t ReadU32(const uint8_t* bytes) {
  return bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

void WriteU32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i, value >>= 8) bytes[i] = static_cast<uint8_t>(value);
}

}  // namespace

int DecimalReference::Digits() const { return 2 * static_cast<int>(StorageBytes()) - 1; }

int DecimalReference::Places() const { return static_cast<int>((SizeField() >> 8) & 0xFF); }

Decimal DecimalReference::GetDecimal() const {
  const uint8_t* bytes = Bytes();
  if (Type() == value_type::kULong) return Decimal::FromInteger(ReadU32(bytes));
  const int digits = Digits();
  const bool sign_first = Type() == value_type::kDecimal;
  const int first_digit = sign_first ? 1 : 0;
  const int sign = Nibble(bytes, sign_first ? 0 : digits);
  const bool negative = sign_first ? sign == 0x8 : sign == 0xD;
  std::string text = negative ? "-" : "";
  const int integer_digits = digits - Places();
  for (int k = 0; k < digits; ++k) {
    if (k == integer_digits) text += k == 0 ? "0." : ".";
    int digit = Nibble(bytes, first_digit + k);
    if (digit > 9) digit = 0;  // a damaged half-byte reads as 0
    text += static_cast<char>('0' + digit);
  }
  return Decimal::FromText(text);
}

void DecimalReference::WriteDigits(bool negative, const std::string& digits) {
  uint8_t* bytes = Bytes();
  std::memset(bytes, 0, StorageBytes());
  const bool sign_first = Type() == value_type::kDecimal;
  const int first_digit = sign_first ? 1 : 0;
  for (int k = 0; k < Digits(); ++k) SetNibble(bytes, first_digit + k, digits[k] - '0');
  if (sign_first) SetNibble(bytes, 0, negative ? 0x8 : 0x0);
  else SetNibble(bytes, Digits(), negative ? 0xD : 0xF);
}

// Stores round to the field's places, half away from zero. A value with more integer
// digits than the field holds is stored as the largest magnitude the field holds (all
// nines, with the value's sign), never as its low digits.
void DecimalReference::StoreDecimal(const Decimal& value) {
  if (Type() == value_type::kULong) {
    WriteU32(Bytes(), static_cast<uint32_t>(value.Rounded(0).ToInteger()));
    return;
  }
  const int places = Places();
  const Decimal rounded = places < kDecimalFractionDigits ? value.Rounded(places) : value;
  const bool negative = rounded.IsNegative() && !rounded.IsZero();
  const int integer_digits = Digits() - places;
  if (!rounded.IsZero() && rounded.HighestCell() - kDecimalUnitsCell >= integer_digits) {
    WriteDigits(negative, std::string(Digits(), '9'));
    return;
  }
  std::string digits;
  for (int power = integer_digits - 1; power >= -places; --power)
    digits += static_cast<char>('0' + rounded.Digit(power));
  WriteDigits(negative, digits);
}

void DecimalReference::StoreReal(double value) {
  bool fits = true;
  const Decimal decimal = DecimalFromReal(value, &fits);
  if (fits || std::isnan(value)) {
    StoreDecimal(decimal);
  } else if (Type() == value_type::kULong) {
    WriteU32(Bytes(), value > 0 ? 0xFFFFFFFFu : 0);
  } else {
    WriteDigits(value < 0, std::string(Digits(), '9'));
  }
}

void DecimalReference::StoreText(std::string_view text) { StoreDecimal(Decimal::FromText(text)); }

void DecimalReference::PopString() { StoreText(values::PopString()); }

int DecimalReference::Compare(const VariableReference& other) const {
  switch (other.ComparisonClass()) {
    case kCompareReal: return CompareReals(GetReal(), other.GetReal());
    case kCompareString: return SignOf(CompareStrings(GetText(), other.GetText()));
    default: return CompareDecimals(GetDecimal(), other.GetDecimal());  // integer, decimal, picture
  }
}

int DecimalReference::CompareInteger(int32_t value) const {
  return CompareDecimals(GetDecimal(), Decimal::FromInteger(value));
}

void DecimalReference::ClearTo(int n) {
  if (Type() == value_type::kULong) {
    WriteU32(Bytes(), n > 0 ? 0xFFFFFFFFu : 0);
    return;
  }
  if (n == 0) WriteDigits(false, std::string(Digits(), '0'));
  else WriteDigits(n < 0, std::string(Digits(), '9'));
}

std::unique_ptr<VariableReference> DecimalReference::NewReference() const { return SameVariable(); }

}  // namespace cantaro::values::varref_detail
