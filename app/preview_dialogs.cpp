// The report preview's two dialogs: PREVIEW:JUMPTOPAGE and PREVIEW:SELECTDISPLAY.
#include <string>

#include "app/report_preview.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/message_box.h"
#include "window/engine/property.h"

namespace cantaro::app {

namespace w = window;

// Edits a local copy of the page number through the window's variable list and returns the page to
// show. When the window cannot be opened, the current page comes back unchanged.
int32_t PreviewJumpToPage(int32_t current, int32_t pages) {
  int32_t page = current;
  void* variables[] = {&page, nullptr};
  w::Window window(w::WindowObjectKind::kWindow, kPreviewReference, kJumpLabel, variables);
  if (!w::OpenWindow(window)) return current;
  constexpr int32_t kPageBox = 2, kOk = 3, kCancel = 4;
  w::SetProperty(kPageBox, w::prop::kRangeLow, "1");
  w::SetProperty(kPageBox, w::prop::kRangeHigh, std::to_string(pages));
  // Changed to the typed page by OK alone, so closing the window in another way keeps the current
  // page.
  int32_t result = current;
  for (w::AcceptLoop loop; loop.Next();) {
    if (w::Event() == w::kEventOpenWindow) {
      w::Select(kPageBox);
      continue;
    }
    // Beeps, shows the variable's value in the box again and puts the user back in it, leaving the
    // dialog open for another try.
    if (w::Event() == w::kEventRejected) {
      w::Beep(150, 1);
      w::Display(w::Field());
      w::Select(w::Field());
      continue;
    }
    const int32_t accepted = w::Accepted();
    if (accepted == kOk) {
      // Brings the box's text into page before it is read. The limits are then applied here as
      // well: with 12 pages, 40 becomes 12 and 0 becomes 1.
      w::Update(kPageBox);
      result = page < 1 ? 1 : page > pages ? pages : page;
      w::Post(w::kEventCloseWindow);
    } else if (accepted == kCancel) {
      result = current;
      w::Post(w::kEventCloseWindow);
    }
  }
  w::CloseWindow(window);
  return result;
}

void PreviewSelectDisplay(int32_t& across, int32_t& down) {
  // The dialog works on copies, so the caller's values stay untouched until the window has closed,
  // and also when it fails to open.
  int32_t new_across = across, new_down = down;
  void* variables[] = {&new_across, &new_down, nullptr};
  w::Window window(w::WindowObjectKind::kWindow, kPreviewReference, kSelectLabel, variables);
  if (!w::OpenWindow(window)) return;
  constexpr int32_t kAcrossBox = 2, kDownBox = 3, kOk = 4;
  for (w::AcceptLoop loop; loop.Next();) {
    switch (w::Event()) {
      case w::kEventOpenWindow: w::Select(kAcrossBox); break;
      case w::kEventRejected:
        w::Beep(150, 1);
        w::Display(w::Field());
        w::Select(w::Field());
        break;
      case w::kEventCloseWindow:
        // The boxes edit across and down directly, however the dialog ends.
        w::Update(kAcrossBox, kDownBox);
        break;
      default:
        // OK just asks for the window to close; the boxes are read in the close event, so OK and
        // other ways of closing share one path.
        if (w::Accepted() == kOk) w::Post(w::kEventCloseWindow);
        break;
    }
  }
  w::CloseWindow(window);
  // Kept within the boxes' range whatever was typed.
  across = new_across < 1 ? 1 : new_across > 10 ? 10 : new_across;
  // Both directions are limited alike: 0 becomes 1 and 25 becomes 10.
  down = new_down < 1 ? 1 : new_down > 10 ? 10 : new_down;
}

}  // namespace cantaro::app
