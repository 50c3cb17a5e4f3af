// The two ways the program stops: a fatal run-time error and the orderly halt.
//
// Message boxes are shown through a settable handler that the window engine fills in;
// until one is set, the caption and text go to standard error. The halt runs the
// registered exit procedures (newest first), then the termination routines (newest
// first), then ends the process with the exit code.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cantaro::values {

// The caption of the box RaiseFatal shows, and of the box Halt shows.
inline constexpr std::string_view kRuntimeErrorCaption = "Runtime error";
inline constexpr std::string_view kHaltCaption = "Halt";
inline constexpr int kFatalExitCode = 2;
inline constexpr size_t kFatalTextLimit = 255;

// Shows a modal box without owner window, with a stop icon and an OK button, and returns
// when the user has closed it. Called on the thread that raises the error.
using StopBoxHandler = std::function<void(std::string_view caption, std::string_view text)>;

// Installs the handler (an empty function restores the standard-error fallback). The
// handler must not call RaiseFatal or Halt itself.
void SetStopBoxHandler(StopBoxHandler handler);

// Reports a fatal run-time error. A non-zero code is posted (PostError) and its text,
// clipped, starts the message; with an extra text, " : " and the extra text follow (code
// 0: the extra text alone); the message is cut at 255 characters and shown in a box
// captioned "Runtime error". Then the quit request is set and, unless shutdown is under
// way (SetShutdownUnderway), the program halts with exit code 2 and this never returns.
// During shutdown it returns to the caller, which must then carry on safely.
void RaiseFatal(int code, std::optional<std::string_view> extra_text = std::nullopt);

// The text RaiseFatal would show for `code` and `extra_text` (posts the code, as
// RaiseFatal does).
std::string FatalMessage(int code, std::optional<std::string_view> extra_text);

// Stops the program: shows `message` (if any) in a box captioned "Halt", sets the quit
// request, runs exit procedures and termination routines the first time, and ends the
// process with `exit_code`. A second halt while the first runs ends the process at once.
[[noreturn]] void Halt(int exit_code, std::optional<std::string_view> message = std::nullopt);

// Registers a procedure run by Halt (newest first), before the termination routines.
void RegisterExitProcedure(std::function<void()> procedure);

// Registers a module termination routine run by Halt after the exit procedures (newest
// first).
void RegisterTerminationRoutine(std::function<void()> routine);

// The quit request: set by RaiseFatal and Halt; the main event loop reads it.
bool QuitRequested();
void RequestQuit();

// Marks that the main message loop has finished and the program is shutting down; from
// then on RaiseFatal only shows its box and returns.
void SetShutdownUnderway(bool underway);
bool ShutdownUnderway();

}  // namespace cantaro::values
