// Coordinate units of window and report definitions and their conversion to pixels.
//
// The unit is chosen by attribute bits 0x300 of the window or report record:
//   0x000 dialog units: x in quarters of the font's average character width, y in eighths
//         of its height
//   0x100 1/25 inch (the conversion divides by 25, not 25.4)
//   0x200 1/1000 inch
//   0x300 pixels for a window, points (1/72 inch) for a report
// pixels = value x device units / divisor, multiplying before dividing (64-bit, truncated
// toward zero). A coordinate that is not given (format::kNotGiven) converts to 0.
#pragma once

#include <cstdint>

namespace cantaro::window {

enum class Unit : uint8_t { kDialog, kTwentyFifth, kThousandth, kPixelOrPoint };

// The unit selected by a record's attribute word.
Unit UnitFromAttributes(uint32_t attributes);

// What a conversion needs to know about the font and the output device.
struct UnitMetrics {
  int char_width = 0;   // average character width of the window font, pixels
  int char_height = 0;  // character height of the window font, pixels
  int dpi_x = 96;       // logical pixels per inch of the device
  int dpi_y = 96;
  bool report = false;  // unit 0x300 means points (report) rather than pixels (window)
};

class UnitScale {
 public:
  UnitScale(Unit unit, const UnitMetrics& metrics);

  int32_t X(int32_t value) const;  // horizontal positions and widths
  int32_t Y(int32_t value) const;  // vertical positions and heights

  // The inverse, for values the engine reports back in definition units.
  int32_t FromX(int32_t pixels) const;
  int32_t FromY(int32_t pixels) const;

 private:
  int64_t mul_x_ = 1, div_x_ = 1, mul_y_ = 1, div_y_ = 1;
};

}  // namespace cantaro::window
