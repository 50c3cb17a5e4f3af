// The desktop session's question whether it may end (log off, shut down) while the
// program runs. The engine always refuses: the application frame with the default beep
// only; every other top-level window of the program with a system-modal message box in
// front of itself, with the exclamation icon, the text "Application still active.\n\n
// Quit the application before quitting Windows." and the program file's name (without
// folder and extension) as caption.
#pragma once

#include <string>

#include "platform/gui/types.h"

namespace cantaro::window {

inline constexpr char kSessionEndRefusal[] =
    "Application still active.\n\nQuit the application before quitting Windows.";

// Answers the question for the top-level window `asked`: always false (refused). Called
// on the GUI thread by the desktop session's question (it reads no engine state: the
// frame is told from its native kind), the box shown in front of `asked`.
[[nodiscard]] bool AnswerSessionEnd(platform::gui::WindowHandle asked);

// The session ended anyway: every thread's current window is sent EVENT:CloseWindow.
// Safe from any thread without the run lock (the GUI thread calls it).
void SessionEnded();

// Puts AnswerSessionEnd and SessionEnded in force for the desktop session's question
// (platform/gui/session.h). Safe from any thread, before or after the GUI starts.
void InstallSessionEndAnswers();

// The program file's name without folder and extension.
std::string ProgramName();

}  // namespace cantaro::window
