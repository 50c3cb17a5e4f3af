// The desktop session's question whether it may end (log off, shut down) while the
// program runs, handed to the engine.
#pragma once

#include <functional>

#include "platform/gui/types.h"

namespace cantaro::platform::gui {

// Asked on the GUI thread once for each shown top-level window of the program (frames
// and top-level windows, oldest first; kNoWindow once when none is shown). False refuses
// the end; it may show a message box (interaction is allowed while it is asked).
using SessionEndQuery = std::function<bool(WindowHandle asked)>;
// Called on the GUI thread when the session ends although the program was asked first.
using SessionEndedNotice = std::function<void()>;

// Registers the engine's answers (empty functions: the session may end unasked). Safe
// from any thread; takes effect once the GUI runs.
void SetSessionEndHandlers(SessionEndQuery query, SessionEndedNotice ended);

// What the desktop session is told: true when every window agreed. Runs the queries on
// the GUI thread; the session manager's request is answered the same way.
bool AskSessionEnd();

}  // namespace cantaro::platform::gui
