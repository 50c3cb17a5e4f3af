/*
 * Converts definition coordinates to pixels and back with one fraction per axis. The constructor
 * picks multiplier and divisor from the unit and the metrics, and the four conversions only apply
 * them.
 */
#include "window/definitions/units.h"

#include "window/definitions/definition_format.h"

namespace cantaro::window {

Unit UnitFromAttributes(uint32_t attributes) {
  switch (attributes & format::kUnitMask) {
    case format::kUnit25th: return Unit::kTwentyFifth;
    case format::kUnit1000th: return Unit::kThousandth;
    case format::kUnitPixel: return Unit::kPixelOrPoint;
    default: return Unit::kDialog;
  }
}

UnitScale::UnitScale(Unit unit, const UnitMetrics& m) {
  switch (unit) {
    // With char_width 7 the x fraction is 14/8, so x = 10 gives 140 / 8 = 17 pixels.
    case Unit::kDialog:
      // Twice the average width over 8 per unit: a quarter of the width.
      mul_x_ = 2 * int64_t{m.char_width};
      div_x_ = 8;
      mul_y_ = m.char_height;
      div_y_ = 8;
      break;
    case Unit::kTwentyFifth: mul_x_ = m.dpi_x, div_x_ = 25, mul_y_ = m.dpi_y, div_y_ = 25; break;
    case Unit::kThousandth: mul_x_ = m.dpi_x, div_x_ = 1000, mul_y_ = m.dpi_y, div_y_ = 1000; break;
    case Unit::kPixelOrPoint:
      // A window keeps the 1/1 fractions of the member initializers, so its pixels pass through
      // unchanged.
      if (m.report) {
        mul_x_ = m.dpi_x, div_x_ = 72, mul_y_ = m.dpi_y, div_y_ = 72;
      }
      break;
  }
}

namespace {
int32_t Scale(int32_t value, int64_t mul, int64_t div) {
  if (value == format::kNotGiven || div == 0) return 0;
  return static_cast<int32_t>(int64_t{value} * mul / div);
}
}  // namespace

int32_t UnitScale::X(int32_t value) const { return Scale(value, mul_x_, div_x_); }
int32_t UnitScale::Y(int32_t value) const { return Scale(value, mul_y_, div_y_); }
// A zero character size or dpi gives 0 here instead of a division by zero. Truncation both ways
// can lose a unit: with 14/8, 10 becomes 17 pixels, and 17 comes back as 136 / 14 = 9.
int32_t UnitScale::FromX(int32_t pixels) const {
  return mul_x_ == 0 ? 0 : static_cast<int32_t>(int64_t{pixels} * div_x_ / mul_x_);
}
int32_t UnitScale::FromY(int32_t pixels) const {
  return mul_y_ == 0 ? 0 : static_cast<int32_t>(int64_t{pixels} * div_y_ / mul_y_);
}

}  // namespace cantaro::window
