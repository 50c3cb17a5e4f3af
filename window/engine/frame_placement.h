// Where the application frame stands: kept from one run to the next in the user's
// configuration folder, and on a first run large enough for the program's MDI windows.
//
// The file ("frame.conf" in platform::ConfigDirectory()) is one line of five numbers:
// x y width height maximised, the frame's top-left corner on the screen and the size of
// its client area in pixels (as platform::gui::GetRect gives them). A file that does not
// read so is ignored; the frame then keeps the size its definition gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gui/types.h"

namespace cantaro::window {

class WindowObject;

struct FramePlacement {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool maximized = false;
  friend bool operator==(const FramePlacement&, const FramePlacement&) = default;
};

// The text of the file, and back; nullopt for a text that is not five numbers with a
// size of at least 1 x 1 pixels and a last number of 0 or 1.
std::string FormatFramePlacement(const FramePlacement& placement);
std::optional<FramePlacement> ParseFramePlacement(std::string_view text);

// `placement` moved and cut down so that it lies on `screen` (the work area): a size
// larger than the screen's becomes the screen's, and a corner that would leave part of
// the window off the screen is moved in.
FramePlacement FitOnScreen(FramePlacement placement, const platform::gui::Rect& screen);

// The path of the file.
std::string FramePlacementPath();

// From now on the application frame, when it opens, takes the placement of the last run
// when the file has one (fitted onto the screen), else grows so that the MDI windows
// named (reference, label) fit into its client area; both before it is first shown.
// When it closes, its placement is written to the file (a maximised frame keeps the size
// it had before). A file that cannot be written is of no consequence.
void KeepFramePlacement(std::vector<std::pair<std::string, std::string>> children);

namespace engine {
// Called by the frame's window object: as it opens (before it is shown) and as it closes.
void PlaceOpeningFrame(WindowObject& frame);
void SaveClosingFrame(const WindowObject& frame);
}  // namespace engine

}  // namespace cantaro::window
