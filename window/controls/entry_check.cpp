#include "window/controls/entry_check.h"

#include <algorithm>
#include <cstdlib>

namespace cantaro::window {

using values::PictureKind;

EntryVerdict CheckEntryText(std::string_view text, const values::Picture& picture,
                            std::optional<EntryRange> range) {
  if (!picture.IsValid()) return {0, std::string(text)};
  PictureKind kind = picture.Kind();
  if (kind == PictureKind::kString || kind == PictureKind::kKeyIn)
    return {0, std::string(text.substr(0, picture.width))};

  // Typed text wider than the picture cannot be what the picture shows.
  size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  if (first != std::string_view::npos && last - first + 1 > picture.width)
    return {kRejectPicture, {}};
  std::string number = values::DeformatText(text, picture);
  if (number.empty()) return {kRejectPicture, {}};
  if (kind == PictureKind::kDate || kind == PictureKind::kTime) {
    if (number == "-1") return {kRejectPicture, {}};
    // Reading gives "no date" (0) for a text without digits; only a blank text means
    // that. Anything else typed ("abc") is a date that could not be read.
    if (first != std::string_view::npos &&
        std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return {kRejectPicture, {}};
  } else if (values::FormatValue(std::string_view(number), picture).find('#') !=
             std::string::npos) {
    return {kRejectPicture, {}};
  }
  if (range) {
    double v = std::strtod(number.c_str(), nullptr);
    if (v < range->low) return {kRejectBelowLow, {}};
    if (v > range->high) return {kRejectAboveHigh, {}};
  }
  return {0, number};
}

double SpinStep(double value, double step, const EntryRange& range) {
  double low = std::min(range.low, range.high), high = std::max(range.low, range.high);
  return std::clamp(value + step, low, high);
}

}  // namespace cantaro::window
