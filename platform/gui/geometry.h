// Private: client-area geometry of native windows (GUI thread).
#pragma once

#include "platform/gui/registry.h"

namespace cantaro::platform::gui::detail {

// The widget whose rectangle is the window's client area as WindowSpec::rect sees it.
QWidget* ClientWidget(const NativeWindow& window);

// Places a window at `rect` (as WindowSpec::rect describes it); x or y
// kDefaultCoordinate keeps the position, width or height 0 or less the size.
void PlaceClient(NativeWindow& window, const Rect& rect);
Rect ClientRect(const NativeWindow& window);

// Shows a frame, top-level or MDI child window for the first time in the state its style
// asks for: maximized (kStyleMaximized), minimized, or as it is. A top-level window that
// is to open maximized is asked of the window manager first; when after a short while
// its size is still the one it had (no window manager runs, as under a bare X server),
// it is given the screen's available area itself.
void ShowFirstTime(NativeWindow& window);

bool IsWindowKind(WindowKind kind);  // frame, top-level, MDI child

}  // namespace cantaro::platform::gui::detail
