/*
 * Decides what keys and scroll-bar actions do to a list, without drawing anything. For an
 * immediate list, stateless functions translate the input into event codes. For an ordinary list,
 * ListRows keeps the current and top rows, and its changing methods finish through Clamp, so both
 * stay within the row count last given to SetRows.
 */
#include "window/controls/list_model.h"

#include <algorithm>

#include "platform/gui/types.h"
#include "window/definitions/event_codes.h"

namespace cantaro::window {

namespace gui = platform::gui;

ScrollRange ListScrollRange(int rows, int visible, bool immediate) {
  if (rows <= visible) return immediate ? ScrollRange{0, 100} : ScrollRange{0, 0};
  return {0, rows - visible};
}

int ImmediateKeyEvent(int virtual_key, uint32_t modifiers) {
  bool ctrl = (modifiers & gui::kModControl) != 0;
  switch (virtual_key) {
    case gui::kVkUp: return kEventScrollUp;
    case gui::kVkDown: return kEventScrollDown;
    case gui::kVkPrior: return ctrl ? kEventScrollTop : kEventPageUp;
    case gui::kVkNext: return ctrl ? kEventScrollBottom : kEventPageDown;
    case gui::kVkHome: return kEventScrollTop;
    case gui::kVkEnd: return kEventScrollBottom;
    default: return 0;
  }
}

int ImmediateScrollEvent(gui::ScrollAction action) {
  switch (action) {
    case gui::ScrollAction::kLineUp: return kEventScrollUp;
    case gui::ScrollAction::kLineDown: return kEventScrollDown;
    case gui::ScrollAction::kPageUp: return kEventPageUp;
    case gui::ScrollAction::kPageDown: return kEventPageDown;
    case gui::ScrollAction::kTop: return kEventScrollTop;
    case gui::ScrollAction::kBottom: return kEventScrollBottom;
    case gui::ScrollAction::kThumbTrack: return 0;
    case gui::ScrollAction::kThumbPosition: return kEventScrollDrag;
  }
  return 0;
}

void ListRows::SetRows(int rows, int visible) {
  rows_ = std::max(0, rows);
  // At least one visible row, so that a page key still moves.
  visible_ = std::max(1, visible);
  Clamp();
}

void ListRows::Clamp() {
  // With no rows this leaves -1, the value for no current row.
  if (current_ >= rows_) current_ = rows_ - 1;
  top_ = std::clamp(top_, 0, std::max(0, rows_ - visible_));
}

bool ListRows::Select(int row) {
  int old = current_;
  current_ = rows_ == 0 || row < 0 ? -1 : std::min(row, rows_ - 1);
  if (current_ >= 0) {
    if (current_ < top_) top_ = current_;
    // Scrolls just far enough: with 10 visible rows and top 0, selecting row 25 makes the top 16,
    // so 25 shows last.
    if (current_ >= top_ + visible_) top_ = current_ - visible_ + 1;
  }
  Clamp();
  return current_ != old;
}

bool ListRows::MoveForKey(int virtual_key, uint32_t modifiers) {
  if (rows_ == 0) return false;
  // Without a current row, Up and Down both select row 0 instead of stepping from it.
  int row = current_ < 0 ? 0 : current_;
  switch (virtual_key) {
    case gui::kVkUp: row -= current_ < 0 ? 0 : 1; break;
    case gui::kVkDown: row += current_ < 0 ? 0 : 1; break;
    case gui::kVkPrior: row -= visible_; break;
    case gui::kVkNext: row += visible_; break;
    case gui::kVkHome: row = 0; break;
    case gui::kVkEnd: row = rows_ - 1; break;
    default: return false;
  }
  (void)modifiers;
  // Clamped here because Select would take a negative row as a request to clear the selection.
  return Select(std::clamp(row, 0, rows_ - 1));
}

void ListRows::ScrollTo(int top) {
  top_ = top;
  Clamp();
}

}  // namespace cantaro::window
