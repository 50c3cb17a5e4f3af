// A menu item of a window's definition as the native menu takes it.
#pragma once

#include "platform/gui/gui.h"
#include "window/definitions/window_layout.h"

namespace cantaro::window {

inline platform::gui::MenuItemSpec MenuItemSpecOf(const MenuLayout& item) {
  platform::gui::MenuItemSpec spec;
  spec.text = item.record->text.value_or("");
  spec.command = item.command;
  spec.separator = item.separator;
  spec.enabled = !item.disabled;
  spec.checkable = item.check;
  spec.right_aligned = item.right;
  return spec;
}

}  // namespace cantaro::window
