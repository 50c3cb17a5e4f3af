// Default placement of a window whose position or size the definition leaves open.
#pragma once

#include <cstdint>

namespace cantaro::window {

// A window rectangle in pixels; a part not given is left to the platform.
struct Placement {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool x_given = false, y_given = false, width_given = false, height_given = false;
};

// Applies the centre rule to a converted rectangle. With `centre` (window attribute 0x10):
// a missing width becomes half the parent's width and a missing height half its height;
// a missing x or y centres the window on the parent (parent_x + (parent width - width)/2),
// clamped to the parent's origin when negative. Without the centre bit the missing parts
// stay missing (the platform's default placement). `parent_*` is the parent area: the
// frame's client area for MDI children, otherwise the screen's work area.
Placement PlaceWindow(Placement wanted, bool centre, int32_t parent_x, int32_t parent_y,
                      int32_t parent_width, int32_t parent_height);

}  // namespace cantaro::window
