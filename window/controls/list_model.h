// The list control's own logic, apart from its drawing: the current and top rows, how
// keys move an ordinary list, what keys and scroll-bar actions become on an immediate
// list, and the scroll range.
#pragma once

#include <cstdint>

#include "platform/gui/events.h"

namespace cantaro::window {

struct ScrollRange {
  int minimum = 0;
  int maximum = 0;
  friend bool operator==(const ScrollRange&, const ScrollRange&) = default;
};

// The vertical scroll range of a list holding `rows` rows of which `visible` show: with
// no more rows than visible an immediate list keeps the range 0..100 (so that the
// application can place the thumb by percentage) and an ordinary list gets 0..0;
// otherwise 0..(rows - visible).
ScrollRange ListScrollRange(int rows, int visible, bool immediate);

// The event an immediate list produces for a key (virtual key with the platform's
// modifier bits), 0 when the key is not one it reports: Up/Down ScrollUp/ScrollDown,
// Page Up/Down PageUp/PageDown, Ctrl+Page Up/Down and Home/End ScrollTop/ScrollBottom.
int ImmediateKeyEvent(int virtual_key, uint32_t modifiers);

// The event an immediate list produces for a scroll-bar action; 0 while the thumb is
// dragged, ScrollDrag when it is released.
int ImmediateScrollEvent(platform::gui::ScrollAction action);

// Rows of an ordinary list: the current row (0-based, -1 none) and the first row shown.
class ListRows {
 public:
  void SetRows(int rows, int visible);
  int rows() const { return rows_; }
  int visible() const { return visible_; }
  int current() const { return current_; }
  int top() const { return top_; }

  // Selects a row (clamped; -1 clears) and scrolls it into view. True when it changed.
  bool Select(int row);
  // Moves the current row for a key as an ordinary list does (Up, Down, Page Up/Down,
  // Home, End; Ctrl+Home/End). True when the current row changed; keys it does not use
  // change nothing.
  bool MoveForKey(int virtual_key, uint32_t modifiers);
  // Scrolls the rows shown (the current row stays); clamped.
  void ScrollTo(int top);

 private:
  void Clamp();
  int rows_ = 0;
  int visible_ = 1;
  int current_ = -1;
  int top_ = 0;
};

}  // namespace cantaro::window
