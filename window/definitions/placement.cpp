#include "window/definitions/placement.h"

#include <algorithm>

namespace cantaro::window {

Placement PlaceWindow(Placement p, bool centre, int32_t parent_x, int32_t parent_y,
                      int32_t parent_width, int32_t parent_height) {
  if (!centre) return p;
  if (!p.width_given) {
    p.width = parent_width / 2;
    p.width_given = true;
  }
  if (!p.height_given) {
    p.height = parent_height / 2;
    p.height_given = true;
  }
  // A negative result is clamped: the window's top-left corner stays inside the parent.
  if (!p.x_given) {
    p.x = parent_x + std::max<int32_t>(0, (parent_width - p.width) / 2);
    p.x_given = true;
  }
  if (!p.y_given) {
    p.y = parent_y + std::max<int32_t>(0, (parent_height - p.height) / 2);
    p.y_given = true;
  }
  return p;
}

}  // namespace cantaro::window
