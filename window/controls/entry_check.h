// Checking typed text against an entry's or spin box's picture and range.
//
// Reject codes (EVENT:Rejected): 1 the value is above the control's range high, 2 below
// its range low, 3 the text does not fit the control's picture. The picture is checked
// first, then the low bound, then the high bound.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "values/picture.h"

namespace cantaro::window {

inline constexpr int kRejectAboveHigh = 1;
inline constexpr int kRejectBelowLow = 2;
inline constexpr int kRejectPicture = 3;

struct EntryRange {
  double low = 0;
  double high = 0;
};

struct [[nodiscard]] EntryVerdict {
  int reject = 0;     // 0: accepted
  std::string value;  // what to store: the text (text pictures) or the number text
  bool ok() const { return reject == 0; }
};

// Reads `text` through `picture`: text pictures take the text as it stands (cut to the
// picture's width); dates and times must be valid dates and times (or blank); numbers
// must be readable and fit the picture when shown again. A range, when given, is then
// checked on the number. An invalid picture takes the text as it stands.
EntryVerdict CheckEntryText(std::string_view text, const values::Picture& picture,
                            std::optional<EntryRange> range = std::nullopt);

// One step of a spin box from `value` by `step` (negative: down), kept within the range.
double SpinStep(double value, double step, const EntryRange& range);

}  // namespace cantaro::window
