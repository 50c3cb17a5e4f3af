// The integer and real classes.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "values/date.h"
#include "values/real_format.h"
#include "values/string_stack.h"
#include "values/varref_classes.h"

namespace cantaro::values::varref_detail {
namespace {

// Goes from the highest byte down, so the bytes 0x34 0x12 give 0x1234. The result holds at most
// four bytes.
uint32_t ReadLe(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

void WriteLe(uint8_t* bytes, int count, uint64_t value) {
  for (int i = 0; i < count; ++i, value >>= 8) bytes[i] = static_cast<uint8_t>(value);
}

// Truncation toward zero into the 64-bit range (the stores keep only the low bits).
int64_t TruncateWide(double value) {
  // NaN fails both range tests below and must not reach the cast, whose result would be undefined.
  if (std::isnan(value)) return 0;
  // Lies a little below 2^63 (about 9.223e18), so whatever passes both tests fits the cast.
  constexpr double kLimit = 9.2e18;
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(value));
}

}  // namespace

// --- Integer class ---------------------------------------------------------------------

int64_t IntegerReference::Read() const {
  const uint8_t* bytes = Bytes();
  switch (Type()) {
    case value_type::kByte: return bytes[0];
    // The 16-bit cast brings in the sign: the bytes 0xFF 0xFF read as -1 here and as 65535 for
    // kUShort.
    case value_type::kShort: return static_cast<int16_t>(ReadLe(bytes, 2));
    case value_type::kUShort: return ReadLe(bytes, 2);
    case value_type::kDate: return UnpackDate(bytes);
    case value_type::kTime: return UnpackTime(bytes);
    default: return static_cast<int32_t>(ReadLe(bytes, 4));
  }
}

// Stores keep the low bits: there is no range check.
void IntegerReference::Write(int64_t value) {
  uint8_t* bytes = Bytes();
  switch (Type()) {
    case value_type::kByte: bytes[0] = static_cast<uint8_t>(value); break;
    case value_type::kShort:
    case value_type::kUShort: WriteLe(bytes, 2, static_cast<uint64_t>(value)); break;
    // Dates and times are held packed, not as a plain number, so they pass through their own pack
    // functions, which Read undoes.
    case value_type::kDate: {
      const auto packed = PackDate(static_cast<int32_t>(value));
      std::memcpy(bytes, packed.data(), 4);
      break;
    }
    case value_type::kTime: {
      const auto packed = PackTime(static_cast<int32_t>(value));
      std::memcpy(bytes, packed.data(), 4);
      break;
    }
    default: WriteLe(bytes, 4, static_cast<uint64_t>(value)); break;
  }
}

// Reals wrap where text saturates: for a kLong, the real 3e9 keeps its low 32 bits and reads back
// as -1294967296, while the text "3000000000" is stored as 2147483647. This path also truncates
// plainly, so 2.9999999999999996 gives 2 here and 3 through StoreText.
void IntegerReference::StoreReal(double value) { Write(TruncateWide(value)); }

void IntegerReference::StoreText(std::string_view text) {
  Write(TruncateTolerant(RealFromText(text)));
}

void IntegerReference::PopString() { StoreText(values::PopString()); }

// The other operand's class chooses the arithmetic. Decimals and pictures are compared exactly,
// reals with the near-equality of CompareReals.
int IntegerReference::Compare(const VariableReference& other) const {
  switch (other.ComparisonClass()) {
    case kCompareReal: return CompareReals(GetReal(), other.GetReal());
    case kCompareDecimal:
    case kComparePicture: return CompareDecimals(GetDecimal(), other.GetDecimal());
    // The difference is taken in 64 bits, since -2147483648 minus 2147483647 would overflow 32. A
    // plain string counts with its truncated integer, so 3 equals "3.7" here.
    default: return SignOf(Read() - int64_t{other.GetInteger()});  // integers, strings
  }
}

// `n` selects the cleared value (0), the lowest (negative) or the highest (positive). Only kShort
// and kLong need signed limits. The other types are filled bytewise, so their lowest value is the
// same as 0, and dates and times get raw bytes without passing through PackDate or PackTime.
void IntegerReference::ClearTo(int n) {
  switch (Type()) {
    case value_type::kShort: Write(n == 0 ? 0 : n < 0 ? -32768 : 32767); break;
    case value_type::kLong:
      Write(n == 0  ? 0
            : n < 0 ? std::numeric_limits<int32_t>::min()
                    : std::numeric_limits<int32_t>::max());
      break;
    default: std::memset(Bytes(), n > 0 ? 0xFF : 0, StorageBytes()); break;
  }
}

std::unique_ptr<VariableReference> IntegerReference::NewReference() const { return SameVariable(); }

// --- Real class ------------------------------------------------------------------------

double RealReference::Read() const {
  const uint8_t* bytes = Bytes();
  switch (Type()) {
    case value_type::kSReal: {
      float value;
      // Copied bytewise, because the variable's address need not be aligned for a float.
      std::memcpy(&value, bytes, sizeof value);
      return value;
    }
    case value_type::kBfloat4: return DecodeReal4(bytes);
    case value_type::kBfloat8: return DecodeReal8(bytes);
    default: {
      double value;
      std::memcpy(&value, bytes, sizeof value);
      return value;
    }
  }
}

void RealReference::Write(double value) {
  uint8_t* bytes = Bytes();
  switch (Type()) {
    case value_type::kSReal: {
      // Beyond the single range the value becomes an infinity of its sign.
      float single;
      // Converting a finite double beyond the float range is undefined in C++, hence the explicit
      // infinity. Infinities and NaN take the plain cast, which keeps them.
      if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        single = value > 0 ? HUGE_VALF : -HUGE_VALF;
      else single = static_cast<float>(value);
      std::memcpy(bytes, &single, sizeof single);
      break;
    }
    case value_type::kBfloat4: {
      const auto encoded = EncodeReal4(value);
      std::memcpy(bytes, encoded.data(), encoded.size());
      break;
    }
    case value_type::kBfloat8: {
      const auto encoded = EncodeReal8(value);
      std::memcpy(bytes, encoded.data(), encoded.size());
      break;
    }
    default: std::memcpy(bytes, &value, sizeof value); break;
  }
}

// Whatever the other operand's class, both sides are compared as reals, so even a decimal operand
// is compared with tolerance and not exactly.
int RealReference::Compare(const VariableReference& other) const {
  return CompareReals(GetReal(), other.GetReal());
}

int RealReference::CompareInteger(int32_t value) const { return CompareReals(Read(), value); }

void RealReference::StoreText(std::string_view text) { Write(RealFromText(text)); }

void RealReference::PopString() { StoreText(values::PopString()); }

int32_t RealReference::GetInteger() const { return TruncateTolerant(Read()); }

// The `fits` result is not asked for, so a real of magnitude 10^32 or above reads as the decimal
// zero.
Decimal RealReference::GetDecimal() const { return DecimalFromReal(Read()); }

std::string RealReference::GetText() const { return RealText(Read()); }

void RealReference::ClearTo(int n) {
  switch (Type()) {
    case value_type::kReal:
      Write(n == 0 ? 0.0 : n < 0 ? -1.7976931348623101e308 : 1.7976931348623101e308);
      break;
    case value_type::kSReal: {
      // The largest finite float, copied directly without going through Write.
      const float limit = 3.4028234663852886e38f;
      const float single = n == 0 ? 0.0f : n < 0 ? -limit : limit;
      std::memcpy(Bytes(), &single, sizeof single);
      break;
    }
    default: {
      // The binary formats: all bytes 0, all 0xFF, or all 0xFF with the sign byte 0x7F.
      const size_t bytes = StorageBytes();
      std::memset(Bytes(), n == 0 ? 0 : 0xFF, bytes);
      // The sign byte is the last but one in both formats: index 2 of 4 and index 6 of 8.
      if (n > 0) Bytes()[bytes == 4 ? 2 : 6] = 0x7F;
      break;
    }
  }
}

std::unique_ptr<VariableReference> RealReference::NewReference() const { return SameVariable(); }

}  // namespace cantaro::values::varref_detail
