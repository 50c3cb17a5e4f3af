// Private to the picture engine: the formatters of each picture kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "values/decimal.h"
#include "values/picture.h"

namespace cantaro::values::picture_detail {

// A number for numeric and pattern pictures; `fits` is false for magnitudes no decimal
// holds (10^32 and above), which show as an overflow.
struct NumberValue {
  Decimal value;
  bool fits = true;
};

std::string FormatNumeric(const NumberValue& number, const Picture& picture);
std::string FormatPattern(const NumberValue& number, const Picture& picture);
std::string FormatScientific(double value, const Picture& picture);
std::string FormatDate(int32_t day_number, const Picture& picture);
std::string FormatTime(int32_t time_value, const Picture& picture);
std::string FormatKeyIn(std::string_view text, const Picture& picture);

// The AM and PM texts a time picture shows and reads.
const std::string& AmText(const Picture& picture);
const std::string& PmText(const Picture& picture);

inline bool IsDigitCode(uint8_t code) {
  return code == kPosDigitZero || code == kPosDigitBlank || code == kPosImpliedPoint;
}

}  // namespace cantaro::values::picture_detail
