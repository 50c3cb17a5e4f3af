/*
 * Converts doubles to and from the two real formats by moving bit fields, without arithmetic on
 * the value. Both encoders take their fields from Split, which settles NaN, infinity and the
 * exponent range, and then pack them low byte first. Both decoders collect the fields from the
 * bytes and hand them to Join, which rebuilds the double. An exponent of 0 stands for the value 0
 * on both paths.
 */
#include "values/real_format.h"

#include <bit>
#include <cmath>

#include "platform/debug_assert.h"

namespace cantaro::values {
namespace {

constexpr int kExponentOffset = 894;
constexpr uint64_t kMantissaMask = (uint64_t{1} << 52) - 1;

// The sign, the biased exponent byte and the 52 mantissa bits the formats hold.
struct Parts {
  bool negative = false;
  uint8_t exponent = 0;  // 0: the value 0
  uint64_t mantissa = 0;
};

Parts Split(double value) {
  Parts parts;
  if (std::isnan(value)) return parts;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  parts.negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  // An infinity has mantissa bits of 0, so the clamp below alone would make it decode as 2^126,
  // about half the largest value.
  if (std::isinf(value)) {
    parts.exponent = 255;
    parts.mantissa = kMantissaMask;
    return parts;
  }
  const int exponent = biased - kExponentOffset;
  // The fresh Parts also drops the sign, so -0.0 and tiny negative values encode as all zero
  // bytes.
  if (biased == 0 || exponent < 1) return Parts{};  // too small for the format: 0
  parts.mantissa = bits & kMantissaMask;
  parts.exponent = exponent > 255 ? 255 : static_cast<uint8_t>(exponent);
  return parts;
}

double Join(bool negative, uint8_t exponent, uint64_t mantissa) {
  if (exponent == 0) return 0.0;
  // Exponents 1 to 255 give 895 to 1149, so decoding cannot yield an infinity, a NaN or a
  // denormal.
  const uint64_t biased = static_cast<uint64_t>(exponent) + kExponentOffset;
  const uint64_t bits =
      (negative ? uint64_t{1} << 63 : 0) | (biased << 52) | (mantissa & kMantissaMask);
  return std::bit_cast<double>(bits);
}

}  // namespace

std::array<uint8_t, 4> EncodeReal4(double value) {
  const Parts parts = Split(value);
  std::array<uint8_t, 4> out{};
  if (parts.exponent == 0) return out;
  const uint32_t high = static_cast<uint32_t>(parts.mantissa >> 29);  // 23 bits
  out[0] = static_cast<uint8_t>(high);
  out[1] = static_cast<uint8_t>(high >> 8);
  // For -1.5 the biased exponent 1023 becomes 129 and the bytes are 00 00 C0 81.
  out[2] = static_cast<uint8_t>(((high >> 16) & 0x7F) | (parts.negative ? 0x80 : 0));
  out[3] = parts.exponent;
  return out;
}

std::array<uint8_t, 8> EncodeReal8(double value) {
  const Parts parts = Split(value);
  std::array<uint8_t, 8> out{};
  if (parts.exponent == 0) return out;
  const uint64_t shifted = parts.mantissa << 3;  // 55 bits in bytes 0-6
  for (int i = 0; i < 7; ++i) out[i] = static_cast<uint8_t>(shifted >> (8 * i));
  out[6] = static_cast<uint8_t>((out[6] & 0x7F) | (parts.negative ? 0x80 : 0));
  out[7] = parts.exponent;
  return out;
}

double DecodeReal4(const uint8_t* bytes) {
  CANTARO_ASSERT(bytes != nullptr);
  const uint64_t high = bytes[0] | (uint64_t{bytes[1]} << 8) | (uint64_t{bytes[2] & 0x7Fu} << 16);
  return Join((bytes[2] & 0x80) != 0, bytes[3], high << 29);
}

double DecodeReal8(const uint8_t* bytes) {
  CANTARO_ASSERT(bytes != nullptr);
  uint64_t shifted = 0;
  for (int i = 0; i < 7; ++i) shifted |= uint64_t{bytes[i]} << (8 * i);
  shifted &= (uint64_t{1} << 55) - 1;  // without the sign bit
  // The shift discards the three low bits of byte 0, which the encoder leaves 0.
  return Join((bytes[6] & 0x80) != 0, bytes[7], shifted >> 3);
}

}  // namespace cantaro::values
