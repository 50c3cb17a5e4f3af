/*
 * Turns one band's controls into a recorded picture plus its size. RecordBand walks the controls
 * in definition order: lines and boxes take pen and brush from their records, and strings get
 * their text from ControlText and are drawn by DrawString. A string whose total is page-bound is
 * recorded as a marker holding the total's index, so the picture belongs with the ReportLayout it
 * was recorded from.
 */
#include "report/band_image.h"

#include <algorithm>

#include "window/definitions/definition_format.h"

namespace cantaro::report {
namespace {

namespace f = window::format;
namespace gui = platform::gui;

// The low byte becomes the first component and the top byte is dropped: 0x00332211 gives {0x11,
// 0x22, 0x33}.
gui::Color PenColour(int32_t colour) {
  const auto c = static_cast<uint32_t>(colour);
  return gui::Color{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                    static_cast<uint8_t>((c >> 16) & 0xFF)};
}

// Sets both pen and brush each time, so nothing carries over from the control drawn before. A
// missing pen record or a negative line colour gives the default colour; a negative fill gives no
// brush.
void SetPenOf(gui::DrawContext& target, const window::Record& r) {
  const int32_t line = r.pen ? r.pen->line : -1;
  target.SetPen(line < 0 ? gui::Color{} : PenColour(line), 1, gui::PenStyle::kSolid);
  const int32_t fill = r.pen ? r.pen->fill : -1;
  target.SetBrush(fill < 0 ? std::nullopt : std::optional<gui::Color>(PenColour(fill)));
}

}  // namespace

void DrawString(gui::DrawContext& target, const ControlLayout& control, const gui::Rect& area,
                std::string_view text) {
  if (text.empty()) return;
  target.SetFont(control.font);
  target.SetTextColor(control.colour);
  target.SetTextBackground(std::nullopt);
  target.DrawTextInRect(area, text, control.align | gui::kTextSingleLine);
}

bool ShowsNoValue(const ReportLayout& layout, const BandLayout& band) {
  for (const ControlLayout& c : band.controls) {
    const window::Record& r = *c.record;
    if (r.type == f::kTextString && c.variable) return false;
    // A computed string that is not page-bound, such as a running sum, counts as a value of the
    // moment.
    if (r.type == f::kVariableString &&
        !(c.total >= 0 && static_cast<size_t>(c.total) < layout.totals.size() &&
          layout.totals[static_cast<size_t>(c.total)].PageBound()))
      return false;
  }
  return true;
}

RecordedBand RecordBand(const ReportLayout& layout, const BandLayout& band,
                        const DeviceResolution& device) {
  gui::MetafileRecorder recorder({device.dpi_x, device.dpi_y}, {band.rect.width, band.rect.height});
  for (const ControlLayout& c : band.controls) {
    const window::Record& r = *c.record;
    switch (r.type) {
      case f::kLine:
        SetPenOf(recorder, r);
        recorder.DrawLine({c.rect.x, c.rect.y},
                          {c.rect.x + c.rect.width, c.rect.y + c.rect.height});
        break;
      case f::kBox:
        SetPenOf(recorder, r);
        recorder.DrawRectangle(c.rect);
        break;
      case f::kTextString:
      case f::kVariableString:
        // Build numbers totals as it appends them, so an index of 0 or more is in range for the
        // same layout. Text strings keep -1 and are always drawn.
        if (c.total >= 0 && layout.totals[static_cast<size_t>(c.total)].PageBound()) {
          recorder.Marker(static_cast<uint16_t>(c.total), c.rect);
        } else {
          DrawString(recorder, c, c.rect, ControlText(layout, c));
        }
        break;
      default: break;
    }
  }
  RecordedBand out;
  const gui::Rect extent = recorder.Extent();
  // Drawing may reach past the band: a band 100 wide whose text ends at 130 gives 130.
  out.width = std::max(band.rect.width, extent.Empty() ? 0 : extent.Right());
  out.height = std::max(band.rect.height, extent.Empty() ? 0 : extent.Bottom());
  if (out.width <= 0 || out.height <= 0) return out;
  auto picture = std::make_shared<BandPicture>();
  picture->bits = recorder.Finish();
  // Our own bits always parse; should they not, the band is kept without a picture
  // rather than played half.
  if (!gui::ParseMetafile(picture->bits, picture->parsed).Ok()) return out;
  out.picture = std::move(picture);
  return out;
}

}  // namespace cantaro::report
