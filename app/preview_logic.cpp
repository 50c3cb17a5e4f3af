/*
 * Works out what the preview shows, using plain numbers and no window calls. The free functions
 * turn sizes, page numbers and zoom settings into cells, factors and texts. PreviewPaging holds
 * the current page, grid and zoom; its paging steps depend on shown(), which drops to 1 while
 * zoomed.
 */
#include "app/preview_logic.h"

#include <algorithm>
#include <array>

namespace cantaro::app {
namespace {

constexpr int kGap = 3;     // units between two thumbnails
constexpr int kMargin = 2;  // units around the grid (one on each side)
// The limit for each direction, so a grid can reach 10 x 10 = 100 thumbnails.
constexpr int kMaxThumbnails = 10;

struct ZoomTexts {
  const char* popup;
  const char* status;
  double factor;
};
constexpr std::array<ZoomTexts, kZoomSettings> kZoomTexts = {{
    {"No Zoom", "No Zoom", 1.0},
    {"Page Width", "Zoom (Page Width)", 1.0},
    {"50%", "Zoom (50%)", 0.5},
    {"75%", "Zoom (75%)", 0.75},
    {"100%", "Zoom (100%)", 1.0},
    {"200%", "Zoom (200%)", 2.0},
    {"300%", "Zoom (300%)", 3.0},
}};

// Zoom numbers start at 1 and table rows at 0, so k50 (3) reads row 2. There is no range check:
// numbers from outside must go through ZoomOfNumber first.
const ZoomTexts& TextsOf(Zoom zoom) { return kZoomTexts[static_cast<size_t>(zoom) - 1]; }

}  // namespace

std::optional<Zoom> ZoomOfNumber(int n) {
  if (n < 1 || n > kZoomSettings) return std::nullopt;
  return static_cast<Zoom>(n);
}

std::string ZoomPopupText(Zoom zoom) {
  std::string text;
  for (int n = 1; n <= kZoomSettings; ++n) {
    if (n > 1) text += '|';
    text += static_cast<int>(zoom) == n ? '+' : '-';
    text += kZoomTexts[static_cast<size_t>(n) - 1].popup;
    if (n == 1) text += "|-";  // the separator after No Zoom, not counted
  }
  return text;
}

std::string ZoomStatusText(Zoom zoom) { return TextsOf(zoom).status; }

double ZoomFactor(Zoom zoom, int window_width, int page_width) {
  // Depends on the sizes at hand rather than the table: a 600-unit window and a 400-unit page give
  // 1.5.
  if (zoom == Zoom::kPageWidth)
    return page_width > 0 ? static_cast<double>(window_width) / page_width : 1.0;
  return TextsOf(zoom).factor;
}

GridCell LayOutGrid(int free_width, int free_height, int across, int down, double page_ratio) {
  across = std::max(1, across);
  down = std::max(1, down);
  GridCell cell;
  // Gaps and margins come off before the division: 320 units for 3 across leave 320 - (2 * 3 + 2)
  // = 312, so 104 per cell.
  cell.width = std::max(0, (free_width - ((across - 1) * kGap + kMargin)) / across);
  cell.height = std::max(0, (free_height - ((down - 1) * kGap + kMargin)) / down);
  // Keep the page's proportions within the cell. A page without a height or width (ratio
  // 0 or not a number) keeps the cell as it is.
  if (!(page_ratio > 0)) return cell;
  // Shrinks whichever side is too long for the page. With ratio 1.5, a 104 x 200 cell becomes 104
  // x 156, while a 104 x 100 cell becomes 66 x 100.
  if (cell.width > 0 && page_ratio <= static_cast<double>(cell.height) / cell.width)
    cell.height = static_cast<int>(cell.width * page_ratio);
  else cell.width = static_cast<int>(cell.height / page_ratio);
  return cell;
}

CellRect ThumbnailRect(const GridCell& cell, int across, int k) {
  across = std::max(1, across);
  // With 3 across, k = 4 falls in row 1, column 1; for cells 104 wide its x is 1 + 107 = 108.
  const int row = k / across, column = k % across;
  return {1 + column * (cell.width + kGap), 1 + row * (cell.height + kGap), cell.width,
          cell.height};
}

std::string PageStatusText(int current, int shown, int pages) {
  if (shown > 1 && current < pages) {
    // The last group may be short: from page 9 of 10 with 4 shown, this gives 10 rather than 12.
    const int last = std::min(current + shown - 1, pages);
    return "Pages " + std::to_string(current) + "-" + std::to_string(last) + " of " +
           std::to_string(pages);
  }
  return "Page " + std::to_string(current) + " of " + std::to_string(pages);
}

std::optional<int> RejectedSpinValue(int reject_code, int range_low, int range_high) {
  if (reject_code == 1) return range_high;
  if (reject_code == 2) return range_low;
  return std::nullopt;
}

// The clamp needs pages_ to be at least 1, which the constructor ensures.
void PreviewPaging::SetCurrent(int page) { current_ = std::clamp(page, 1, pages_); }

void PreviewPaging::SetGrid(int across, int down) {
  across_ = std::clamp(across, 1, kMaxThumbnails);
  down_ = std::clamp(down, 1, kMaxThumbnails);
}

void PreviewPaging::Next() {
  // With 10 pages and 4 shown, the start goes 1, 5, 9 and then stays, as 9 + 4 is past 10.
  if (NextAvailable()) current_ += shown();
}

void PreviewPaging::Previous() { current_ = std::max(1, current_ - shown()); }

void PreviewPaging::ThumbnailClicked(int k) {
  if (zoomed() || k < 0 || k >= shown() || !ThumbnailHasPage(k)) return;
  // With the grid starting at page 5, k = 2 makes page 7 current. It remains current when the zoom
  // ends, so the grid then starts at page 7.
  current_ += k;
  zoom_ = Zoom::kPageWidth;
}

}  // namespace cantaro::app
