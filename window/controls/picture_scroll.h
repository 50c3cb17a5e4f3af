// Where a scrolled picture stands in its control: an image control with attribute 0x2000
// shows its picture at the size set for it (properties 0x7CAF, 0x7CB0) inside the
// control's rectangle, and its scroll bars move the picture when it is larger than that.
// Pure arithmetic in pixels; the control draws and sets its bars from it.
#pragma once

#include "platform/gui/events.h"
#include "platform/gui/types.h"

namespace cantaro::window {

struct PictureScroll {
  // A line of a scroll bar (and a notch of the wheel is three).
  static constexpr int kLinePixels = 16;

  platform::gui::Size picture;   // the size the picture is shown at
  platform::gui::Size viewport;  // the visible part of the control
  platform::gui::Point offset;   // the picture's point shown at the viewport's top left

  // The largest offsets: 0 where the picture fits.
  int MaxX() const;
  int MaxY() const;
  // Keeps the offset within 0 .. MaxX / MaxY (after the sizes changed).
  void Clamp();

  // A scroll-bar action on the horizontal or vertical bar (kControl is ignored); `thumb`
  // is the bar's position for the thumb actions. True when the offset changed.
  bool Scroll(platform::gui::ScrollBarId bar, platform::gui::ScrollAction action, int thumb);
  // The mouse wheel (120 per notch, positive away from the user): moves up or down.
  bool Wheel(int delta);
};

}  // namespace cantaro::window
