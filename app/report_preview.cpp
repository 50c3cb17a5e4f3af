// REPORTPREVIEW: PreviewPaging (preview_logic.h) decides; this file builds the grid of
// thumbnails or the enlarged page with controls created at run time and answers the
// window's events.
#include "app/report_preview.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/preview_logic.h"
#include "app/thread_data.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/event_keys.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/message_box.h"
#include "window/engine/popup_menu.h"
#include "window/engine/property.h"

namespace cantaro::app {
namespace {

namespace w = window;

constexpr int kKeyPageUp = 0x21;
constexpr int kKeyPageDown = 0x22;
constexpr int kPropScrollable = 0x7C63;  // the image's attribute bit 0x2000
constexpr int kMinimumWidth = 315;
constexpr int kStatusPages = 2;  // status-bar zones the preview writes
constexpr int kStatusZoom = 3;
constexpr char kWhite[] = "16777215";  // 0xFFFFFF

int Number(const std::string& text) { return std::atoi(text.c_str()); }

std::string HandCursorName() { return w::BuiltinIconName(1, 0x7F04); }

// The variables the preview window's controls are bound to, in creation order: the seven
// zoom items' check flags, then the page, across and down spin boxes.
struct PreviewVariables {
  uint8_t zoom_flags[kZoomSettings] = {};
  int32_t page = 1;
  int32_t across = 1;
  int32_t down = 1;
};

class Preview {
 public:
  explicit Preview(PageQueue& pages) : pages_(pages), paging_(pages.Count()) {}

  void SetUp();
  void Redraw();
  // One event of the loop (the open-window event excepted).
  void Handle();
  bool print_requested() const { return print_requested_; }
  PreviewVariables& variables() { return vars_; }

 private:
  void MeasurePage();
  void DestroyGrid();
  void CreateGrid();
  void LayOutGrid();
  void FillGrid();
  void ShowEnlarged();
  void UpdatePagingItems();
  void SetZoom(Zoom zoom);
  // The spin boxes' values into the paging state, and back.
  void TakeBoxes();
  void ShowBoxes();
  void OnAlertKey();
  void OnRejected();
  void OnAccepted(int32_t field);

  PageQueue& pages_;
  PreviewPaging paging_;
  PreviewVariables vars_;
  bool print_requested_ = false;
  int page_width_ = 0;
  int page_height_ = 0;
  double page_ratio_ = 0;
  int grid_across_ = 0;  // the grid that exists (0 when none)
  int grid_down_ = 0;
  bool enlarged_ = false;
};

void Preview::MeasurePage() {
  // The probe control exists only for reading the first page's natural size.
  if (w::Create(kPreviewProbe, w::format::kImage)) {
    w::SetProperty(kPreviewProbe, w::prop::kText, pages_.Name(1));
    page_width_ = Number(w::GetProperty(kPreviewProbe, w::prop::kMaxWidth));
    page_height_ = Number(w::GetProperty(kPreviewProbe, w::prop::kMaxHeight));
    w::Destroy(kPreviewProbe);
  }
  // A page that cannot be loaded has no size: its thumbnails fill their cells.
  page_ratio_ = page_width_ > 0 ? static_cast<double>(page_height_) / page_width_ : 0;
}

void Preview::SetUp() {
  w::SetProperty(0, w::prop::kMinWidth, std::to_string(kMinimumWidth));
  w::SetProperty(0, w::prop::kAlertKey, std::to_string(kKeyPageUp), 1);
  w::SetProperty(0, w::prop::kAlertKey, std::to_string(kKeyPageDown), 2);
  MeasurePage();
  if (paging_.pages() == 1) {
    w::Disable(kPreviewPageBox, kPreviewDownBox);
    w::Disable(kPreviewViewMenu);
  } else {
    w::SetProperty(kPreviewPageBox, w::prop::kRangeHigh, std::to_string(paging_.pages()));
    w::SetProperty(kPreviewPageBox, w::prop::kMessage,
                   "Enter a page number from 1 to " + std::to_string(paging_.pages()));
  }
  SetZoom(Zoom::kNone);
}

void Preview::TakeBoxes() {
  // A box whose text is refused keeps its variable (the body hears Rejected for it).
  w::Update(kPreviewPageBox, kPreviewDownBox);
  paging_.SetCurrent(vars_.page);
  paging_.SetGrid(vars_.across, vars_.down);
}

void Preview::ShowBoxes() {
  vars_.page = paging_.current();
  vars_.across = paging_.across();
  vars_.down = paging_.down();
  for (int n = 1; n <= kZoomSettings; ++n)
    vars_.zoom_flags[n - 1] = static_cast<int>(paging_.zoom()) == n ? 1 : 0;
  w::Display(kPreviewNoZoom, kPreviewNoZoom + kZoomSettings - 1);
  w::Display(kPreviewPageBox, kPreviewDownBox);
}

void Preview::SetZoom(Zoom zoom) {
  paging_.SetZoom(zoom);
  Redraw();
}

void Preview::DestroyGrid() {
  if (grid_across_ == 0) return;
  const int count = grid_across_ * grid_down_;
  for (int k = 0; k < count; ++k) {
    w::Hide(kPreviewFirstBox + k);
    w::Hide(kPreviewFirstImage + k);
    w::Destroy(kPreviewFirstBox + k);
    w::Destroy(kPreviewFirstImage + k);
  }
  grid_across_ = grid_down_ = 0;
}

void Preview::CreateGrid() {
  const int count = paging_.across() * paging_.down();
  for (int k = 0; k < count; ++k) {
    (void)w::Create(kPreviewFirstBox + k, w::format::kBox);
    (void)w::Create(kPreviewFirstImage + k, w::format::kImage);
    w::SetProperty(kPreviewFirstBox + k, w::prop::kFontName, "0");  // a box's frame colour
    w::SetProperty(kPreviewFirstBox + k, w::prop::kFill, kWhite);
    w::SetProperty(kPreviewFirstImage + k, w::prop::kCursor, HandCursorName());
    w::SetProperty(kPreviewFirstImage + k, w::prop::kAlertKey, std::to_string(w::kKeyMouseLeft), 1);
  }
  grid_across_ = paging_.across();
  grid_down_ = paging_.down();
}

void Preview::LayOutGrid() {
  // The window's width and height are its client area, the part its controls can use.
  const int width = Number(w::GetProperty(0, w::prop::kWidth));
  const int height = Number(w::GetProperty(0, w::prop::kHeight));
  const GridCell cell = app::LayOutGrid(width, height, grid_across_, grid_down_, page_ratio_);
  for (int k = 0; k < grid_across_ * grid_down_; ++k) {
    const CellRect r = ThumbnailRect(cell, grid_across_, k);
    w::SetPosition(kPreviewFirstBox + k, r.x, r.y, r.width, r.height);
    w::SetPosition(kPreviewFirstImage + k, r.x, r.y, r.width, r.height);
  }
}

void Preview::FillGrid() {
  for (int k = 0; k < grid_across_ * grid_down_; ++k) {
    if (paging_.ThumbnailHasPage(k)) {
      w::SetProperty(kPreviewFirstImage + k, w::prop::kText, pages_.Name(paging_.current() + k));
      w::Unhide(kPreviewFirstBox + k);
      w::Unhide(kPreviewFirstImage + k);
    } else {
      w::Hide(kPreviewFirstBox + k);
      w::Hide(kPreviewFirstImage + k);
    }
  }
  UpdatePagingItems();
  w::SetProperty(0, w::prop::kStatusText, paging_.StatusText(), kStatusPages);
}

// Next and Previous follow the pages shown. They are kept up to date when zoomed too:
// otherwise a page enlarged from a grid whose Next was unavailable could not be left
// for the next page.
void Preview::UpdatePagingItems() {
  if (paging_.pages() == 1) return;  // the whole View menu is unavailable
  if (paging_.PreviousAvailable()) w::Enable(kPreviewPrevious);
  else w::Disable(kPreviewPrevious);
  if (paging_.NextAvailable()) w::Enable(kPreviewNext);
  else w::Disable(kPreviewNext);
}

void Preview::ShowEnlarged() {
  // A new enlarged page is shown once it has its picture, size and bars: drawn once.
  bool show = false;
  if (!enlarged_) {
    (void)w::Create(kPreviewEnlarged, w::format::kImage);
    w::SetPosition(kPreviewEnlarged, 0, 0, page_width_, page_height_);
    w::SetProperty(kPreviewEnlarged, w::prop::kHScroll, "1");
    w::SetProperty(kPreviewEnlarged, w::prop::kVScroll, "1");
    w::SetProperty(kPreviewEnlarged, kPropScrollable, "1");
    w::SetProperty(kPreviewEnlarged, w::prop::kFill, kWhite);
    w::SetProperty(kPreviewEnlarged, w::prop::kAlertKey, std::to_string(w::kKeyMouseLeft), 1);
    w::SetProperty(kPreviewEnlarged, w::prop::kCursor, HandCursorName());
    enlarged_ = true;
    show = true;
  }
  const int window_width = Number(w::GetProperty(0, w::prop::kWidth));
  const int window_height = Number(w::GetProperty(0, w::prop::kHeight));
  // The picture is shown at the zoomed size inside the control and scrolled with the
  // control's own bars, so the control takes the whole window (the engine keeps it within
  // the client area): left at the page's natural size, a page widened to the window
  // would be cut at the natural width with no bar to reach the rest.
  w::SetPosition(kPreviewEnlarged, 0, 0, window_width, window_height);
  const double factor = ZoomFactor(paging_.zoom(), window_width, page_width_);
  w::SetProperty(kPreviewEnlarged, w::prop::kHScroll,
                 paging_.zoom() == Zoom::kPageWidth ? "0" : "1");
  w::SetProperty(0, w::prop::kStatusText, ZoomStatusText(paging_.zoom()), kStatusZoom);
  w::SetProperty(0, w::prop::kStatusText, paging_.StatusText(), kStatusPages);
  // A first page that could not be measured has no natural size: the enlarged page then
  // takes the client area (below the tool bar already) rather than vanishing at a size of 0.
  const int width =
      page_width_ > 0 ? static_cast<int>(std::lround(page_width_ * factor)) : window_width;
  const int height =
      page_height_ > 0 ? static_cast<int>(std::lround(page_height_ * factor)) : window_height;
  w::SetProperty(kPreviewEnlarged, w::prop::kMaxWidth, std::to_string(width));
  w::SetProperty(kPreviewEnlarged, w::prop::kMaxHeight, std::to_string(height));
  // The page last: a page shown already is then decoded and drawn once, at its new size.
  w::SetProperty(kPreviewEnlarged, w::prop::kText, pages_.Name(paging_.current()));
  if (show) w::Unhide(kPreviewEnlarged);
  UpdatePagingItems();
}

void Preview::Redraw() {
  if (!paging_.zoomed()) {
    if (enlarged_) {
      w::Hide(kPreviewEnlarged);
      w::Destroy(kPreviewEnlarged);
      enlarged_ = false;
    }
    if (paging_.across() != grid_across_ || paging_.down() != grid_down_) {
      DestroyGrid();
      CreateGrid();
    }
    LayOutGrid();
    FillGrid();
    w::SetProperty(0, w::prop::kStatusText, ZoomStatusText(Zoom::kNone), kStatusZoom);
  } else {
    DestroyGrid();  // returning to no zoom builds a new grid
    ShowEnlarged();
  }
  ShowBoxes();
}

void Preview::OnAlertKey() {
  const int key = w::KeyCode();
  const int32_t field = w::Field();
  // The window alerts the page keys: they come with whichever control has the focus.
  if (key == kKeyPageUp) {
    w::Post(w::kEventAccepted, kPreviewPrevious);
    return;
  }
  if (key == kKeyPageDown) {
    w::Post(w::kEventAccepted, kPreviewNext);
    return;
  }
  if (key != w::kKeyMouseLeft) return;
  // The pictures alert the left button: the click comes with the picture's number.
  if (field == kPreviewEnlarged) {
    SetZoom(Zoom::kNone);
  } else if (field >= kPreviewFirstImage && field < kPreviewFirstImage + paging_.shown()) {
    paging_.ThumbnailClicked(field - kPreviewFirstImage);
    Redraw();
  }
}

void Preview::OnRejected() {
  const int32_t field = w::Field();
  const int low = Number(w::GetProperty(field, w::prop::kRangeLow));
  const int high = Number(w::GetProperty(field, w::prop::kRangeHigh));
  if (std::optional<int> value = RejectedSpinValue(w::RejectCode(), low, high)) {
    int32_t& variable = field == kPreviewPageBox     ? vars_.page
                        : field == kPreviewAcrossBox ? vars_.across
                                                     : vars_.down;
    variable = *value;
    w::Display(field);
  }
  paging_.SetCurrent(vars_.page);
  paging_.SetGrid(vars_.across, vars_.down);
  Redraw();
}

void Preview::OnAccepted(int32_t field) {
  switch (field) {
    case kPreviewPrint:
    case kPreviewPrintButton:
      print_requested_ = true;
      w::Post(w::kEventCloseWindow);
      return;
    case kPreviewExit:
    case kPreviewExitButton: w::Post(w::kEventCloseWindow); return;
    case kPreviewZoomButton:
      if (std::optional<Zoom> zoom = ZoomOfNumber(
              w::Popup(ZoomPopupText(paging_.zoom()), w::format::kNotGiven, w::format::kNotGiven)))
        SetZoom(*zoom);
      return;
    case kPreviewPageBox:
      TakeBoxes();
      Redraw();
      return;
    case kPreviewAcrossBox:
    case kPreviewDownBox:
      // The engine reports a spin box's new value as Accepted: a new grid, no zoom.
      TakeBoxes();
      SetZoom(Zoom::kNone);
      return;
    case kPreviewNext:
      paging_.Next();
      Redraw();
      return;
    case kPreviewPrevious:
      paging_.Previous();
      Redraw();
      return;
    case kPreviewJump:
      paging_.SetCurrent(PreviewJumpToPage(paging_.current(), paging_.pages()));
      Redraw();
      return;
    case kPreviewChangeDisplay: {
      int32_t across = paging_.across(), down = paging_.down();
      PreviewSelectDisplay(across, down);
      paging_.SetGrid(across, down);
      Redraw();
      return;
    }
    default:
      if (field >= kPreviewNoZoom && field < kPreviewNoZoom + kZoomSettings)
        SetZoom(*ZoomOfNumber(field - kPreviewNoZoom + 1));
      return;
  }
}

void Preview::Handle() {
  switch (w::Event()) {
    case w::kEventSized: Redraw(); return;
    case w::kEventNewSelection:
      if (w::Field() == kPreviewAcrossBox || w::Field() == kPreviewDownBox) {
        TakeBoxes();
        SetZoom(Zoom::kNone);
      } else if (w::Field() == kPreviewPageBox) {
        TakeBoxes();
        Redraw();
      }
      return;
    case w::kEventRejected: OnRejected(); return;
    case w::kEventAlertKey: OnAlertKey(); return;
    case w::kEventAccepted: OnAccepted(w::Accepted()); return;
    default: return;
  }
}

}  // namespace

void ReportPreview(PageQueue& pages) {
  Preview preview(pages);
  PreviewVariables& v = preview.variables();
  void* variables[] = {&v.zoom_flags[0], &v.zoom_flags[1], &v.zoom_flags[2], &v.zoom_flags[3],
                       &v.zoom_flags[4], &v.zoom_flags[5], &v.zoom_flags[6], &v.page,
                       &v.across,        &v.down,          nullptr};
  w::Window window(w::WindowObjectKind::kWindow, kPreviewReference, kPreviewLabel, variables);
  bool print = false;
  if (w::OpenWindow(window)) {
    preview.SetUp();
    for (w::AcceptLoop loop; loop.Next();) {
      if (w::Event() == w::kEventOpenWindow) {
        preview.Redraw();  // the window has its maximized size now
        continue;
      }
      preview.Handle();
    }
    print = preview.print_requested();
    w::CloseWindow(window);
  }
  ThreadResponse() = print ? kResponseCompleted : kResponseCancelled;
}

}  // namespace cantaro::app
