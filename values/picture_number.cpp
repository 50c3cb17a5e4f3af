// Formatting numbers: numeric, scientific and pattern pictures.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "values/picture_parts.h"

namespace cantaro::values::picture_detail {
namespace {

// The digits of a decimal: sign, integer digits without leading zeros ("" for none) and
// exactly `places` fraction digits.
struct DigitText {
  bool negative = false;
  std::string integer;
  std::string fraction;
};

DigitText DigitsOf(const Decimal& value, int places) {
  // Rounding half away from zero on the magnitude; a decimal holds 32 fraction digits, so
  // more places only add zeros.
  const Decimal rounded = places < kDecimalFractionDigits ? value.Rounded(places) : value;
  DigitText digits;
  digits.negative = rounded.IsNegative() && !rounded.IsZero();
  for (int power = rounded.HighestCell() - kDecimalUnitsCell; power >= 0; --power) {
    const int digit = rounded.Digit(power);
    if (digits.integer.empty() && digit == 0) continue;
    digits.integer += static_cast<char>('0' + digit);
  }
  for (int p = 1; p <= places; ++p) {
    digits.fraction +=
        static_cast<char>('0' + (p <= kDecimalFractionDigits ? rounded.Digit(-p) : 0));
  }
  return digits;
}

std::string Blanks(const Picture& picture) { return std::string(picture.width, ' '); }

}  // namespace

// The template is: leading currency, leading sign, integer region (digits and grouping),
// point, fraction digits, trailing sign, trailing currency. Leading currency and sign
// float: they are written, in that order, immediately before the first position shown,
// and everything before them shows the fill.
std::string FormatNumeric(const NumberValue& number, const Picture& picture) {
  if (picture.BlankWhenZero() && number.fits && number.value.IsZero()) return Blanks(picture);
  const int width = picture.width;
  // Classify the positions.
  int first_digit = -1;  // first position of the integer region or of the fraction
  int point_seen_at = -1;
  std::vector<int> integer_digits, fraction_digits;
  for (int i = 0; i < width; ++i) {
    const uint8_t code = picture.positions[i].code;
    if (IsDigitCode(code) || code == kPosGrouping || code == kPosDecimalPoint) {
      if (first_digit < 0) first_digit = i;
    }
    if (code == kPosDecimalPoint) point_seen_at = i;
    if (!IsDigitCode(code)) continue;
    if (point_seen_at >= 0) fraction_digits.push_back(i);
    else integer_digits.push_back(i);
    if (code == kPosImpliedPoint) point_seen_at = i;
  }
  if (first_digit < 0) return Blanks(picture);

  const DigitText digits = DigitsOf(number.value, static_cast<int>(fraction_digits.size()));
  const bool negative = digits.negative;
  const bool overflow = !number.fits || digits.integer.size() > integer_digits.size();

  // The fill of suppressed positions: that of the picture's blank-fill digits.
  char fill = ' ';
  for (int i : integer_digits) {
    if (picture.positions[i].code == kPosDigitBlank) {
      fill = picture.positions[i].character;
      break;
    }
  }

  std::string out(width, ' ');
  std::string held;  // leading currency and sign, written before the first shown position
  int first_shown = -1;
  size_t digit_index = 0;  // into integer_digits
  const size_t leading =
      integer_digits.size() - std::min(integer_digits.size(), digits.integer.size());
  size_t fraction_index = 0;
  for (int i = 0; i < width; ++i) {
    const PicturePosition& pos = picture.positions[i];
    const bool before_digits = i < first_digit;
    switch (pos.code) {
      case kPosCurrency:
        if (before_digits) held += pos.character;
        else out[i] = pos.character;
        break;
      case kPosSign: {
        char shown = ' ';
        if (negative) shown = pos.character;
        if (before_digits) held += shown;
        else out[i] = shown;
        break;
      }
      case kPosGrouping:
        if (overflow) {
          out[i] = pos.character;
        } else if (first_shown < 0) {
          out[i] = fill;
        } else {
          out[i] = pos.character;
        }
        break;
      case kPosDecimalPoint:
        out[i] = pos.character;
        if (first_shown < 0) first_shown = i;
        break;
      case kPosDigitZero:
      case kPosDigitBlank:
      case kPosImpliedPoint:
        if (overflow) {
          out[i] = '#';
          if (first_shown < 0) first_shown = i;
          break;
        }
        if (point_seen_at >= 0 && fraction_index < fraction_digits.size() &&
            fraction_digits[fraction_index] == i) {
          out[i] = digits.fraction[fraction_index++];
          if (first_shown < 0) first_shown = i;
          break;
        }
        if (digit_index < leading) {
          // A leading zero: "0" (zero fill, the units digit) or the fill (suppressed).
          if (pos.code == kPosDigitBlank) {
            out[i] = pos.character;
          } else {
            out[i] = '0';
            if (first_shown < 0) first_shown = i;
          }
        } else {
          out[i] = digits.integer[digit_index - leading];
          if (first_shown < 0) first_shown = i;
        }
        ++digit_index;
        break;
      default: out[i] = pos.character; break;
    }
  }
  if (first_shown < 0) first_shown = width;
  // Float the held texts: the zone before the first shown position shows the fill, with
  // the held texts right against the number.
  const size_t zone = static_cast<size_t>(first_shown);
  const size_t start = zone >= held.size() ? zone - held.size() : 0;
  for (size_t i = 0; i < start; ++i) out[i] = fill;
  for (size_t k = 0; k < held.size() && start + k < out.size(); ++k) out[start + k] = held[k];
  return out;
}

// Digits fill the digit positions from the right ("#" shows a leading zero as "0", "<" as
// a blank); literal positions show themselves. The sign and any fraction are not shown
// (the value is rounded to a whole number). A value with more digits than the pattern
// has positions shows "#" in every digit position rather than a misleading part.
std::string FormatPattern(const NumberValue& number, const Picture& picture) {
  const int width = picture.width;
  std::vector<int> digit_positions;
  for (int i = 0; i < width; ++i)
    if (IsDigitCode(picture.positions[i].code)) digit_positions.push_back(i);
  const DigitText digits = DigitsOf(number.value, 0);
  const bool overflow = !number.fits || digits.integer.size() > digit_positions.size();
  std::string out(width, ' ');
  for (int i = 0; i < width; ++i) out[i] = picture.positions[i].character;
  const size_t leading = overflow ? 0 : digit_positions.size() - digits.integer.size();
  for (size_t k = 0; k < digit_positions.size(); ++k) {
    const PicturePosition& pos = picture.positions[digit_positions[k]];
    char& shown = out[digit_positions[k]];
    if (overflow) shown = '#';
    else if (k < leading) shown = pos.code == kPosDigitBlank ? ' ' : '0';
    else shown = digits.integer[k - leading];
  }
  return out;
}

// One integer digit (the units), the fraction digits, "E", the exponent sign and three
// exponent digits; a negative value shows "-" right before the units digit, which needs
// a free position to its left (else the field shows "#").
std::string FormatScientific(double value, const Picture& picture) {
  if (picture.BlankWhenZero() && value == 0.0) return Blanks(picture);
  const int width = picture.width;
  int units = -1, places = 0, exponent_sign = -1;
  for (int i = 0; i < width; ++i) {
    const uint8_t code = picture.positions[i].code;
    if (code == kPosExponentSign) exponent_sign = i;
    if (exponent_sign < 0 && units >= 0 && code == kPosDigitZero) ++places;
    if (units < 0 && (code == kPosImpliedPoint || code == kPosDigitZero)) units = i;
  }
  std::string out(width, ' ');
  for (int i = 0; i < width; ++i) out[i] = picture.positions[i].character;
  for (int i = 0; i < units; ++i) out[i] = ' ';
  const bool negative = std::signbit(value) && value != 0.0;
  bool overflow =
      !std::isfinite(value) || units < 0 || exponent_sign < 0 || (negative && units == 0);
  int exponent = 0;
  std::string mantissa;
  if (!overflow) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*e", places, std::fabs(value));
    char* e = std::strchr(buffer, 'e');
    exponent = e ? std::atoi(e + 1) : 0;
    for (char* c = buffer; c != e && *c; ++c)
      if (*c >= '0' && *c <= '9') mantissa += *c;
    if (std::abs(exponent) > 999) overflow = true;
  }
  if (overflow) return std::string(width, '#');
  size_t m = 0;
  for (int i = units; i < exponent_sign; ++i) {
    const uint8_t code = picture.positions[i].code;
    if ((code == kPosDigitZero || code == kPosImpliedPoint) && m < mantissa.size())
      out[i] = mantissa[m++];
  }
  if (negative) out[units - 1] = '-';
  out[exponent_sign] = exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(exponent);
  out[exponent_sign + 1] = static_cast<char>('0' + magnitude / 100);
  out[exponent_sign + 2] = static_cast<char>('0' + magnitude / 10 % 10);
  out[exponent_sign + 3] = static_cast<char>('0' + magnitude % 10);
  return out;
}

}  // namespace cantaro::values::picture_detail
