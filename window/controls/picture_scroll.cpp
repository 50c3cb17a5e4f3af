/*
 * Moves the visible part of a picture within the limits of its size. Scroll and Wheel change the
 * offset, clamp it and report whether it moved; Clamp does the same after a resize, without a
 * report.
 */
#include "window/controls/picture_scroll.h"

#include <algorithm>

namespace cantaro::window {

namespace gui = platform::gui;

// Never below 0, which also keeps the bounds given to std::clamp in order.
int PictureScroll::MaxX() const { return std::max(0, picture.width - viewport.width); }

int PictureScroll::MaxY() const { return std::max(0, picture.height - viewport.height); }

void PictureScroll::Clamp() {
  offset.x = std::clamp(offset.x, 0, MaxX());
  offset.y = std::clamp(offset.y, 0, MaxY());
}

bool PictureScroll::Scroll(gui::ScrollBarId bar, gui::ScrollAction action, int thumb) {
  if (bar == gui::ScrollBarId::kControl) return false;
  const bool horizontal = bar == gui::ScrollBarId::kHorizontal;
  int& at = horizontal ? offset.x : offset.y;
  // At least 1, so that a page step still moves when the viewport has no size yet.
  const int page = std::max(1, horizontal ? viewport.width : viewport.height);
  const int max = horizontal ? MaxX() : MaxY();
  const int before = at;
  switch (action) {
    case gui::ScrollAction::kLineUp: at -= kLinePixels; break;
    case gui::ScrollAction::kLineDown: at += kLinePixels; break;
    case gui::ScrollAction::kPageUp: at -= page; break;
    case gui::ScrollAction::kPageDown: at += page; break;
    case gui::ScrollAction::kTop: at = 0; break;
    case gui::ScrollAction::kBottom: at = max; break;
    case gui::ScrollAction::kThumbTrack:
    case gui::ScrollAction::kThumbPosition: at = thumb; break;
  }
  at = std::clamp(at, 0, max);
  return at != before;
}

bool PictureScroll::Wheel(int delta) {
  // Multiplying before dividing keeps parts of a notch: a delta of 120 moves up 48 pixels, a delta
  // of 40 moves up 16.
  const int before = offset.y;
  // Three lines a notch; a part of a notch (fine-grained wheels) moves its share.
  offset.y = std::clamp(offset.y - delta * 3 * kLinePixels / 120, 0, MaxY());
  return offset.y != before;
}

}  // namespace cantaro::window
