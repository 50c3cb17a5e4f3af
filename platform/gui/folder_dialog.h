// The desktop's folder chooser.
#pragma once

#include <optional>
#include <string>

#include "platform/gui/types.h"

namespace cantaro::platform::gui {

// Opens the folder chooser modally over `owner` (kNoWindow: the active window), titled
// `caption` (ANSI), starting in `start` (empty: the user's music folder when there is
// one, else the home folder), and waits until it closes. Called from a procedure thread,
// the dialog runs on the GUI thread while other calls keep being served. Returns the
// folder chosen as the file system names it (UTF-8, not program text: a path must stay
// exact), nullopt when the user cancelled or the GUI is not running.
std::optional<std::string> ChooseFolder(WindowHandle owner, const std::string& caption,
                                        const std::string& start);

}  // namespace cantaro::platform::gui
