// Private: a report definition converted for one output device: the detail area, the
// bands with their controls in device pixels, their fonts, and the variables bound to
// their controls.
//
// Page coordinates are measured from the top-left corner of the physical sheet; band
// positions and sizes, and control rectangles relative to their band, are converted from
// the report's units with the device's pixels per inch (value x pixels-per-inch / divisor,
// multiplied first). The detail area's right and bottom edges come from x + width + 1 and
// y + height + 1 units.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gui/types.h"
#include "values/picture.h"
#include "values/varref.h"
#include "window/definitions/definition.h"
#include "window/definitions/font_resolve.h"

namespace cantaro::report {

// A variable string's computed kinds (low four bits of its computed byte).
enum class Computed : uint8_t {
  kNone = 0,
  kSum = 1,
  kAverage = 2,
  kMinimum = 3,
  kMaximum = 4,
  kCount = 5,
  kPageNumber = 6
};
inline constexpr uint8_t kComputedKindMask = 0x0F;
inline constexpr uint8_t kComputedPageReset = 0x10;  // the value restarts on each page

struct ControlLayout {
  const window::Record* record = nullptr;
  platform::gui::Rect rect;  // relative to the band, device pixels
  platform::gui::FontSpec font;
  platform::gui::Color colour;                          // text colour
  uint32_t align = 0;                                   // platform::gui::TextAlign bits
  values::Picture picture;                              // variable strings
  std::unique_ptr<values::VariableReference> variable;  // bound use descriptor
  std::unique_ptr<values::VariableReference> reads;     // what a computed string reads
  int total = -1;  // index into ReportLayout::totals for computed strings
};

enum class BandKind : uint8_t { kHeader, kFooter, kForm, kDetail };

struct BandLayout {
  const window::Record* record = nullptr;
  BandKind kind = BandKind::kDetail;
  int32_t field = 0;
  platform::gui::Rect rect;  // header, footer, form: page position; detail: offset and size
  bool alone = false;        // attribute 0x1
  bool no_room = false;      // attribute 0x2
  int32_t with_prior = 0, with_next = 0, page_before = 0, page_after = 0;
  std::vector<ControlLayout> controls;
};

// A computed string: its kind and running values.
struct Total {
  int band = -1;     // index of the band holding the string
  int control = -1;  // index of the string in its band
  int32_t field = 0;
  Computed kind = Computed::kNone;
  bool page_reset = false;
  std::vector<int32_t> fed_by;  // band references; empty: every detail band
  double sum = 0, minimum = 0, maximum = 0;
  int64_t count = 0;
  int page = 0;  // page-number strings: the page being laid out

  bool PageBound() const { return kind == Computed::kPageNumber || page_reset; }
  bool FedBy(const BandLayout& band) const;
  void Add(double value);
  void Restart();
  double Value() const;
};

struct ReportLayout {
  window::Record report;                    // owns the band and control records
  platform::gui::Rect detail_area;          // page position, device pixels
  std::vector<BandLayout> bands;            // in definition order
  int header = -1, footer = -1, form = -1;  // band indices, -1: none
  std::vector<Total> totals;
  bool landscape = false;
  bool totals_only = false;  // report attribute 0x400
  std::string title;

  // The detail band with field number `field`, or nullptr.
  const BandLayout* DetailBand(int32_t field) const;
};

struct DeviceResolution {
  int dpi_x = 600, dpi_y = 600;
};

// Converts a decoded report record. `variables` is the report's variable list (without
// its terminating null); each use descriptor (and a computed string's read descriptor)
// takes the next one in record order. 0 on success, else the error to post: 501 when the
// list runs short or a descriptor of type 0x18 appears.
[[nodiscard]] int BuildReportLayout(window::Record report, std::span<void* const> variables,
                                    const DeviceResolution& device, ReportLayout& out);

// The text a control shows now: a text string's text, a variable string's variable (or
// total) through its picture, trailing blanks removed.
std::string ControlText(const ReportLayout& layout, const ControlLayout& control);

}  // namespace cantaro::report
