// The report preview's decisions without a display: the thumbnail grid's arithmetic,
// paging, the zoom and its texts, the status texts and the answer to a rejected spin box.
// REPORTPREVIEW (report_preview.h) shows what these decide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cantaro::app {

// The seven zoom settings, numbered as the Zoom menu's items are counted (item 10 + n - 1)
// and as the zoom pop-up numbers its choices.
enum class Zoom : uint8_t {
  kNone = 1,
  kPageWidth = 2,
  k50 = 3,
  k75 = 4,
  k100 = 5,
  k200 = 6,
  k300 = 7,
};
inline constexpr int kZoomSettings = 7;

// The zoom of pop-up choice or flag number `n` (1..7); nullopt for anything else.
std::optional<Zoom> ZoomOfNumber(int n);

// The zoom pop-up's text: "-No Zoom|-|-Page Width|-50%|-75%|-100%|-200%|-300%" with the
// "-" of the current zoom's entry replaced by "+".
std::string ZoomPopupText(Zoom zoom);

// Status zone 3: "No Zoom", "Zoom (Page Width)", "Zoom (50%)" ... "Zoom (300%)".
std::string ZoomStatusText(Zoom zoom);

// The enlarged page's scale: page width fits the page's natural width into the window's
// width (1.0 when the page has no width); the others are their percentages.
double ZoomFactor(Zoom zoom, int window_width, int page_width);

// The size of every cell of the thumbnail grid and where thumbnail k (0-based, counted row
// by row) lies, in the window's units.
struct GridCell {
  int width = 0;
  int height = 0;
};
struct CellRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// Cells for an `across` x `down` grid in the free area of `free_width` x `free_height`
// units, 3 units apart and 1 unit in from each edge, keeping the page's proportions
// (`page_ratio` = height / width). The free area is the window's client area as the
// window's width and height report it: its controls are placed below the tool bar and
// above the status bar, so neither is subtracted again (taking the tool bar's 18 units
// off once more left a band of that height unused under the grid). Requires across,
// down >= 1. Never negative: an area too small for the grid gives cells of size 0.
GridCell LayOutGrid(int free_width, int free_height, int across, int down, double page_ratio);
CellRect ThumbnailRect(const GridCell& cell, int across, int k);

// Status zone 2 for the pages from `current` on, `shown` of them at a time, of `pages`:
// "Page p of n" with one thumbnail or on the last page, else "Pages p-q of n" with
// q = min(p + shown - 1, n).
std::string PageStatusText(int current, int shown, int pages);

// The value a spin box gets after the engine rejected its entry: rejection code 1 (above
// the range) its range high, 2 (below) its range low; nullopt for other codes, which leave
// the box as it is.
std::optional<int> RejectedSpinValue(int reject_code, int range_low, int range_high);

// Which page the preview shows from, how many at a time, and the zoom. Pages are 1-based;
// requires pages >= 1.
class PreviewPaging {
 public:
  explicit PreviewPaging(int pages) : pages_(pages < 1 ? 1 : pages) {}

  int pages() const { return pages_; }
  int current() const { return current_; }
  // Sets the current page, kept within 1..pages.
  void SetCurrent(int page);
  int across() const { return across_; }
  int down() const { return down_; }
  // Sets across and down, each kept within 1..10.
  void SetGrid(int across, int down);
  Zoom zoom() const { return zoom_; }
  void SetZoom(Zoom zoom) { zoom_ = zoom; }
  bool zoomed() const { return zoom_ != Zoom::kNone; }

  // Thumbnails on the screen at a time: across x down without zoom, 1 when zoomed.
  int shown() const { return zoomed() ? 1 : across_ * down_; }

  // Next Page(s) / Previous Page(s): by the thumbnails shown; Next stays where the step
  // would start beyond the last page, Previous stops at page 1.
  void Next();
  void Previous();
  bool NextAvailable() const { return current_ + shown() <= pages_; }
  bool PreviousAvailable() const { return current_ > 1; }

  // A click on thumbnail k (0-based): that page at page width. A k past the pages shown
  // is ignored.
  void ThumbnailClicked(int k);
  // A click on the enlarged page: back to the thumbnails.
  void EnlargedClicked() { zoom_ = Zoom::kNone; }

  // Whether thumbnail k shows a page (pages past the last are hidden).
  bool ThumbnailHasPage(int k) const { return current_ + k <= pages_; }

  // Status zone 2 for what is shown now.
  std::string StatusText() const { return PageStatusText(current_, shown(), pages_); }

 private:
  int pages_;
  int current_ = 1;
  int across_ = 1;
  int down_ = 1;
  Zoom zoom_ = Zoom::kNone;
};

}  // namespace cantaro::app
