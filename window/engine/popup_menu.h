// POPUP: a pop-up menu described by one text.
//
// Items are separated by "|" (a leading "|" is ignored). "-" alone is a separator.
// Before an item's text "~" greys the item (shown, not selectable), then "+" gives it a
// check mark and "-" marks it unchecked; the marks are not shown. A text followed by "{"
// opens a submenu with that title whose items run to the matching "}"; submenus nest.
// Items are numbered 1, 2, 3 ... in the order of the text; separators and submenu titles
// are not counted. The number is the item's native command.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/gui/gui.h"

namespace cantaro::window {

// The items of a pop-up menu text. An unmatched "}" ends the text; an unclosed "{" is
// closed at the end.
std::vector<platform::gui::PopupItem> ParsePopupText(std::string_view text);

// Shows the menu at (x, y) in screen pixels, or at the mouse pointer where a coordinate
// is format::kNotGiven, and returns the chosen item's number, 0 when dismissed. Gives up
// the run lock while the menu is open. The menu is owned by the calling thread's
// current window (or the frame).
int Popup(std::string_view text, int x, int y);

}  // namespace cantaro::window
