/*
 * Converts a report's records into device pixels and computes what its strings show.
 * BuildReportLayout runs a Builder once: it takes over the record tree, walks bands and their
 * controls in order, binds variables from the list as it goes and registers a Total for each
 * computed string. Bands and controls point back into the record tree, and totals refer to them by
 * index, so neither may be reordered afterwards. Total keeps the running values, and ControlText
 * later reads them, or the bound variable, through the picture.
 */
#include "report/layout.h"

#include <algorithm>
#include <limits>

#include "platform/gui/draw.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/units.h"

namespace cantaro::report {
namespace {

namespace f = window::format;
namespace gui = platform::gui;

constexpr uint8_t kRefusedDescriptor = 0x18;
constexpr uint8_t kMemoType = 0x15;
constexpr int kInternalError01 = 501;

gui::FontSpec SpecOf(const window::ResolvedFont& font) {
  gui::FontSpec spec;
  spec.face = font.face;
  spec.points = font.points;
  spec.weight = font.weight;
  return spec;
}

// A negative colour means none was given and yields the default colour.
gui::Color ColourOf(int32_t colour) {
  if (colour < 0) return gui::Color{};
  const auto c = static_cast<uint32_t>(colour);
  return gui::Color{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                    static_cast<uint8_t>((c >> 16) & 0xFF)};
}

// Only an exact 0x08 or 0x10 under the mask counts; a mixture such as 0x18 falls back to left.
uint32_t AlignOf(uint32_t attributes) {
  const uint32_t bits = attributes & 0x1C;
  if (bits == 0x08) return gui::kAlignRight;
  if (bits == 0x10) return gui::kAlignHCenter;
  return gui::kAlignLeft;
}

// Good for one report: next_ runs on through all bands, and scale_ holds a placeholder until Build
// knows the report's unit.
class Builder {
 public:
  Builder(std::span<void* const> variables, const DeviceResolution& device)
      : variables_(variables),
        scale_(window::Unit::kThousandth, window::UnitMetrics{}),
        device_(device) {}

  // Expects a fresh `out`, since bands and totals are appended and the first header, footer and
  // form are found by their index still being -1. On an error `out` is left partly filled.
  int Build(window::Record report, ReportLayout& out) {
    window::UnitMetrics metrics;
    metrics.dpi_x = device_.dpi_x;
    metrics.dpi_y = device_.dpi_y;
    metrics.report = true;
    scale_ = window::UnitScale(window::UnitFromAttributes(report.attributes), metrics);
    // Moved before the walk, because the band and control pointers taken below must point into the
    // tree that `out` owns.
    out.report = std::move(report);
    const window::Record& r = out.report;
    out.landscape = (r.attributes & 0x1) != 0;
    out.totals_only = (r.attributes & 0x400) != 0;
    out.title = r.text.value_or("");
    const int left = scale_.X(r.rect.x), top = scale_.Y(r.rect.y);
    // The far edge is converted first and the near edge subtracted in pixels: x 1000 and width
    // 6000 convert 7001, then take off the left edge.
    out.detail_area = gui::Rect{left, top, scale_.X(Add(r.rect.x, r.rect.width, 1)) - left,
                                scale_.Y(Add(r.rect.y, r.rect.height, 1)) - top};
    // Fonts resolve in a chain: the report's font is the fallback for each band, and the band's
    // for each control.
    const window::ResolvedFont report_font = window::ResolveFont(r.font, std::nullopt);
    for (const window::Record& band : r.children) {
      BandLayout b;
      b.record = &band;
      switch (band.type) {
        case f::kPageHeader: b.kind = BandKind::kHeader; break;
        case f::kPageFooter: b.kind = BandKind::kFooter; break;
        case f::kFormBand: b.kind = BandKind::kForm; break;
        case f::kDetailBand: b.kind = BandKind::kDetail; break;
        // Skipping a band also skips its descriptors, so its controls take no entry from the
        // variable list.
        default: continue;  // group breaks and unknown records: not part of these reports
      }
      b.field = band.field;
      b.rect = gui::Rect{scale_.X(band.rect.x), scale_.Y(band.rect.y), scale_.X(band.rect.width),
                         scale_.Y(band.rect.height)};
      b.alone = (band.attributes & 0x1) != 0;
      b.no_room = (band.attributes & 0x2) != 0;
      b.with_prior = std::max(0, band.with_prior);
      b.with_next = std::max(0, band.with_next);
      b.page_before = band.page_before;
      b.page_after = band.page_after;
      const window::ResolvedFont band_font = window::ResolveFont(band.font, report_font);
      // The index this band will have once it is pushed at the end of the loop body; its totals
      // store it before then.
      const int band_index = static_cast<int>(out.bands.size());
      for (const window::Record& control : band.children) {
        if (control.type != f::kVariableString && control.type != f::kTextString &&
            control.type != f::kLine && control.type != f::kBox)
          continue;
        ControlLayout c;
        c.record = &control;
        c.rect = gui::Rect{scale_.X(control.rect.x), scale_.Y(control.rect.y),
                           scale_.X(control.rect.width), scale_.Y(control.rect.height)};
        const window::ResolvedFont font = window::ResolveFont(control.font, band_font);
        c.font = SpecOf(font);
        c.colour = ColourOf(font.colour);
        c.align = AlignOf(control.attributes);
        // The use descriptor must be bound before the read descriptor: a string with both takes
        // entry n for `variable` and n + 1 for `reads`.
        if (control.use) {
          if (int e = Bind(*control.use, c.variable); e != 0) return e;
        }
        if (control.type == f::kVariableString) {
          if (control.picture) c.picture = values::CompilePicture("@" + *control.picture);
          if (control.reads) {
            if (int e = Bind(*control.reads, c.reads); e != 0) return e;
          }
          const uint8_t kind = control.computed & kComputedKindMask;
          // The page-reset flag alone is enough for a Total: 0x11 is a sum that restarts on each
          // page, while 0x10 has no kind but is still page-bound.
          if (kind != 0 || (control.computed & kComputedPageReset) != 0) {
            Total t;
            t.band = band_index;
            t.control = static_cast<int>(b.controls.size());
            t.field = control.field;
            // Kinds 7 to 15 have no enumerator and become kNone.
            t.kind = kind <= 6 ? static_cast<Computed>(kind) : Computed::kNone;
            t.page_reset = (control.computed & kComputedPageReset) != 0;
            t.fed_by = control.chain;
            c.total = static_cast<int>(out.totals.size());
            out.totals.push_back(std::move(t));
          }
        }
        b.controls.push_back(std::move(c));
      }
      // The first band of each kind wins; later ones stay in `bands` but are not indexed here.
      if (b.kind == BandKind::kHeader && out.header < 0) out.header = band_index;
      if (b.kind == BandKind::kFooter && out.footer < 0) out.footer = band_index;
      if (b.kind == BandKind::kForm && out.form < 0) out.form = band_index;
      out.bands.push_back(std::move(b));
    }
    return 0;
  }

 private:
  // Sums in 64 bits, with kNotGiven counting as 0, then clamps: 2147483647 + 1 + 1 gives
  // 2147483647 instead of overflowing.
  static int32_t Add(int32_t a, int32_t b, int32_t c) {
    if (a == f::kNotGiven) a = 0;
    if (b == f::kNotGiven) b = 0;
    const int64_t sum = int64_t{a} + b + c;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min() + 1,
                                                    std::numeric_limits<int32_t>::max()));
  }

  // Takes the next variable only on success. Memo descriptors are bound as strings.
  int Bind(const window::UseDescriptor& use, std::unique_ptr<values::VariableReference>& out) {
    if (use.type == kRefusedDescriptor || next_ >= variables_.size()) return kInternalError01;
    void* address = variables_[next_++];
    const uint8_t type = use.type == kMemoType ? values::value_type::kString : use.type;
    out = values::MakeReference(address, type, use.size);
    return 0;
  }

  std::span<void* const> variables_;
  size_t next_ = 0;
  window::UnitScale scale_;
  DeviceResolution device_;
};

// Strips trailing NULs as well as blanks, so a value of blanks alone becomes empty.
std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

}  // namespace

// A reference matches a band by its field number or by its record's offset. With a list given, a
// band of any kind can match, not just a detail band.
bool Total::FedBy(const BandLayout& band) const {
  if (fed_by.empty()) return band.kind == BandKind::kDetail;
  for (int32_t ref : fed_by) {
    if (ref == band.field || (band.record && ref == static_cast<int32_t>(band.record->offset)))
      return true;
  }
  return false;
}

void Total::Add(double value) {
  // The first value seeds both extremes; otherwise the initial 0 would win, and 5 then 8 would
  // give a minimum of 0 instead of 5.
  if (count == 0) minimum = maximum = value;
  minimum = std::min(minimum, value);
  maximum = std::max(maximum, value);
  sum += value;
  ++count;
}

// Resetting count makes the next Add seed the extremes again. The page number is left alone.
void Total::Restart() {
  sum = minimum = maximum = 0;
  count = 0;
}

// With nothing added yet, the average, minimum and maximum are all 0.
double Total::Value() const {
  switch (kind) {
    case Computed::kSum: return sum;
    case Computed::kAverage: return count == 0 ? 0 : sum / static_cast<double>(count);
    case Computed::kMinimum: return minimum;
    case Computed::kMaximum: return maximum;
    case Computed::kCount: return static_cast<double>(count);
    case Computed::kPageNumber: return page;
    case Computed::kNone: break;
  }
  return 0;
}

// Header, footer and form bands are passed over even when their field number matches. The pointer
// is into `bands` and lasts only as long as that vector is unchanged.
const BandLayout* ReportLayout::DetailBand(int32_t field) const {
  for (const BandLayout& b : bands)
    if (b.kind == BandKind::kDetail && b.field == field) return &b;
  return nullptr;
}

int BuildReportLayout(window::Record report, std::span<void* const> variables,
                      const DeviceResolution& device, ReportLayout& out) {
  Builder builder(variables, device);
  return builder.Build(std::move(report), out);
}

std::string ControlText(const ReportLayout& layout, const ControlLayout& c) {
  const window::Record& r = *c.record;
  if (r.type == f::kTextString) {
    if (c.variable) return TrimRight(c.variable->GetText());
    return r.text.value_or("");
  }
  if (r.type != f::kVariableString) return {};
  if (c.total >= 0 && static_cast<size_t>(c.total) < layout.totals.size()) {
    const Total& t = layout.totals[static_cast<size_t>(c.total)];
    // A total without a kind has no value of its own, so the string falls through to its bound
    // variable.
    if (t.kind != Computed::kNone) {
      // Without a usable picture the fraction is cut off: an average of 2.75 shows as "2".
      if (!c.picture.IsValid()) return std::to_string(static_cast<long long>(t.Value()));
      // Page numbers and counts are formatted as integers, the other kinds as floating-point
      // values.
      if (t.kind == Computed::kPageNumber || t.kind == Computed::kCount)
        return TrimRight(values::FormatValue(static_cast<int32_t>(t.Value()), c.picture));
      return TrimRight(values::FormatValue(t.Value(), c.picture));
    }
  }
  if (!c.variable) return {};
  if (!c.picture.IsValid()) return TrimRight(c.variable->GetText());
  // The picture's kind, not the variable's type, decides how the variable is read: as text, as an
  // integer for dates and times, otherwise as a decimal.
  switch (c.picture.Kind()) {
    case values::PictureKind::kString:
    case values::PictureKind::kKeyIn:
      return TrimRight(values::FormatValue(c.variable->GetText(), c.picture));
    case values::PictureKind::kDate:
    case values::PictureKind::kTime:
      return TrimRight(values::FormatValue(c.variable->GetInteger(), c.picture));
    default: return TrimRight(values::FormatValue(c.variable->GetDecimal(), c.picture));
  }
}

}  // namespace cantaro::report
