// The 4- and 8-byte binary real formats of record field types 0x0D and 0x0E.
//
//   0x0D  bytes 0-2  the 23 high mantissa bits of the double (without its hidden bit),
//                    the sign in the top bit of byte 2
//         byte 3     the exponent: the double's biased exponent minus 894; 0 = the value 0
//   0x0E  bytes 0-6  the double's 52 mantissa bits shifted left by 3, the sign in the top
//                    bit of byte 6
//         byte 7     the exponent, as for 0x0D
//
// The exponent byte covers doubles with biased exponents 895..1149 (magnitudes from about
// 2.9e-39 to 1.7e38). A value too large for it (and an infinity) is stored with the
// exponent byte 255 and its own mantissa bits (infinity: all mantissa bits set, the
// largest value the format holds). A value too small (below 2^-128, denormals included)
// is stored as 0, and so is NaN: the format has no code for either.
#pragma once

#include <array>
#include <cstdint>

namespace cantaro::values {

// Encodes `value`; the 4-byte form keeps the 23 high mantissa bits (truncated).
std::array<uint8_t, 4> EncodeReal4(double value);
std::array<uint8_t, 8> EncodeReal8(double value);

// Decodes the bytes at `bytes` (4 or 8 of them; not null).
double DecodeReal4(const uint8_t* bytes);
double DecodeReal8(const uint8_t* bytes);

}  // namespace cantaro::values
