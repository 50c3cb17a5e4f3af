// Private to platform/gui: the widget style every window of the program is drawn in.
#pragma once

namespace cantaro::platform::gui::detail {

// Makes the application's style the toolkit's own with the metrics the window
// definitions assume (style.cpp). Call on the GUI thread once the application exists.
void InstallDefinitionStyle();

}  // namespace cantaro::platform::gui::detail
