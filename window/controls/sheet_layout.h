// Where the controls that stand over a sheet go, so that none of them covers its tab row.
//
// A definition places every control in window coordinates, also the controls of a tab and
// controls that stand over all the pages of a sheet (the browse's list is declared beside
// its sheet, not on one of its tabs). How tall the tab row is, however, only the native
// sheet knows: a definition drawn for a lower row than the platform's would put the top
// of such a control over the tabs, hiding them and taking their clicks. The engine
// therefore keeps every control that stands over a sheet within the sheet's page area,
// the part of the sheet below its tab row.
#pragma once

#include <cstdint>

#include "window/definitions/window_layout.h"

namespace cantaro::window {

// A sheet as the controls over it see it: its rectangle and the top of its page area
// (the first pixel row below the tab row), in the coordinates of the sheet's parent.
struct SheetArea {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t page_top = 0;
};

// Whether `control` (in the same coordinates as `sheet`) stands over the sheet: its
// top-left corner lies within the sheet's rectangle.
bool StandsOverSheet(const PixelRect& control, const SheetArea& sheet);

// The rectangle at which `control` is created. A control that stands over the sheet and
// begins above its page area begins at the page area's top instead; its bottom edge stays
// where the definition put it (so that it does not spill over what lies below the sheet),
// unless the control lay wholly within the tab row, which moves it down whole. A height
// the control chooses itself (not given) is left to it. Every other control is returned
// unchanged.
PixelRect KeepOffTabRow(PixelRect control, const SheetArea& sheet);

}  // namespace cantaro::window
