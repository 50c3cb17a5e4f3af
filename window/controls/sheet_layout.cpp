/*
 * Moves controls that begin in a sheet's tab row down to its page area.
 */
#include "window/controls/sheet_layout.h"

namespace cantaro::window {

bool StandsOverSheet(const PixelRect& control, const SheetArea& sheet) {
  return control.x >= sheet.x && control.x < sheet.x + sheet.width && control.y >= sheet.y &&
         control.y < sheet.y + sheet.height;
}

PixelRect KeepOffTabRow(PixelRect control, const SheetArea& sheet) {
  if (!StandsOverSheet(control, sheet) || control.y >= sheet.page_top) return control;
  const int32_t bottom = control.y + control.height;
  // With page_top 120, a control at 100 of height 200 keeps its bottom at 300 and becomes 180
  // high.
  if (control.height_given && bottom > sheet.page_top) control.height = bottom - sheet.page_top;
  control.y = sheet.page_top;
  return control;
}

}  // namespace cantaro::window
