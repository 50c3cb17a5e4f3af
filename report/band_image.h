// Private: band images, the recorded pictures of printed bands.
//
// A band is recorded into a metafile with the values of the moment: text and variable
// strings, lines and boxes are drawn at once; a page-bound string (a page number, a
// total that restarts on each page) leaves a marker naming its total, drawn with its
// value when the picture is played onto a page. Later changes to the variables do not
// alter a recorded picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gui/metafile.h"
#include "report/layout.h"

namespace cantaro::report {

struct BandPicture {
  std::vector<uint8_t> bits;             // the metafile as recorded
  platform::gui::ParsedMetafile parsed;  // the same, ready to play
};
using PicturePtr = std::shared_ptr<const BandPicture>;

struct RecordedBand {
  PicturePtr picture;  // null when the image has no width or height
  int width = 0;       // device pixels: the larger of the band's size and what it drew
  int height = 0;
};

// True when `band` draws nothing that depends on the moment it is recorded: texts, lines
// and boxes only, and page-bound strings (drawn when the picture is played). Its
// recordings are then all alike.
bool ShowsNoValue(const ReportLayout& layout, const BandLayout& band);

// Records `band` with the current values.
RecordedBand RecordBand(const ReportLayout& layout, const BandLayout& band,
                        const DeviceResolution& device);

// Draws a string control's text into `target` over `area` (its rectangle in the target),
// with the control's font, colour and justification.
void DrawString(platform::gui::DrawContext& target, const ControlLayout& control,
                const platform::gui::Rect& area, std::string_view text);

// A pending contribution to a page-bound total, applied when its image is placed.
struct Contribution {
  int total = -1;
  double value = 0;
};

// One PRINT of a detail band.
struct BandImage {
  const BandLayout* band = nullptr;
  PicturePtr picture;
  int width = 0, height = 0;
  PicturePtr header, footer;  // the page header and footer recorded with it
  int32_t with_prior = 0, with_next = 0, page_before = 0, page_after = 0;
  bool alone = false, no_room = false, shares_row = false;
  std::vector<Contribution> pending;

  // Takes part in rows and in the waiting height.
  bool InFlow() const { return picture && !no_room; }
};

}  // namespace cantaro::report
