// The window engine's operations for application procedures: running the program,
// opening and closing windows of the three kinds, procedure threads, and the current
// event of the calling thread's window.
//
// Threads. Procedures run on threads the engine starts (RunProgram's first procedure is
// thread 1; START adds others, up to 64 in all). One process-wide run lock lets only one
// of them run application code at a time; a thread gives it up while it waits for input
// (inside AcceptLoop::Next), while a message box or pop-up menu is open and when its
// procedure ends. Every operation here is called by a procedure thread holding the run
// lock, about the calling thread's own windows unless stated.
//
// Errors. The errors named here are fatal run-time errors: they are raised through
// values::RaiseFatal, which shows "Runtime error" and stops the program; during
// shutdown it returns and the operation then reports failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "window/engine/window_object.h"

namespace cantaro::window {

inline constexpr size_t kDefaultStackSize = 20000;
inline constexpr int kMaxThreads = 64;
inline constexpr int kMaxPressed = 1024;

// Runs the program: the platform's event loop on the calling thread (the process's main
// thread, once) and `first` as thread 1 holding the run lock. When `first` returns, every
// window of thread 1 is closed and the other threads are asked to finish; then the
// platform stops. Also installs real message boxes behind values::RaiseFatal and
// values::Halt. Returns `first`'s result, -1 when the platform cannot start.
int RunProgram(int& argc, char** argv, std::function<int()> first);

// ---- Windows -----------------------------------------------------------------------------

// A window object the engine runs: the window object of a definition (window_object.h)
// of one of the three kinds. Destroying it closes the window if it is still open.
class Window {
 public:
  // `variables` is null-terminated (nullptr for a window without bound controls).
  Window(WindowObjectKind kind, std::string_view reference, std::string_view label,
         void* const* variables = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowObject& object() { return object_; }
  const WindowObject& object() const { return object_; }
  bool is_open() const { return object_.is_open(); }

 private:
  WindowObject object_;
};

// OPEN. The application frame: 526 "Unable to open APPLICATION (APPLICATION already
// active)" when a frame exists, 527 "... (system is MODAL)" while modal, 528 when it
// cannot be created. An MDI child: 530 "Unable to open MDI window (No APPLICATION
// active)" without a frame or while it closes, 531 "... (system is MODAL)", 532 "Unable to
// open MDI window on APPLICATION's thread" on the frame's thread, 533 when creation
// fails. An ordinary window: 529 when creation fails; any kind 535 when already open.
// The window becomes the thread's current window. False after the error.
[[nodiscard]] bool OpenWindow(Window& window);

// CLOSE: closes a window of the calling thread; a window of another thread is asked to
// close (its thread closes it when it next runs). Nothing happens for a window that is
// not open.
void CloseWindow(Window& window);

// ---- Threads ----------------------------------------------------------------------------

using Procedure = std::function<void(const std::string& argument)>;

// START: runs `procedure` on a new thread and returns its thread number (2 ... 64), or 0
// when every slot is taken or the system is modal. Stack sizes below 20000 bytes are
// raised to 20000 (and the platform raises every size to what 64-bit code needs). The
// thread closes whatever windows it still has open when the procedure returns.
int Start(Procedure procedure, size_t stack_size = kDefaultStackSize, std::string argument = {});

// THREAD(): the calling thread's number (1 for the first); 0 for a thread the engine did
// not start.
int ThreadNumber();

// True while a window opened as modal (or while modal) is open.
bool SystemModal();

// ---- The current event -------------------------------------------------------------------

int Event();                    // EVENT(): the current event's code, 0 when none
int32_t Field();                // FIELD(): its control; 0 for window events and non-fields
int32_t Accepted();             // ACCEPTED(): the control when the event is Accepted, else 0
int KeyCode();                  // KEYCODE(): low 11 bits of the current event's key code
void SetKeyCode(int key_code);  // replaces the low 11 bits (thread and current event)
char KeyChar();                 // KEYCHAR(): the character of the current key, 0 when none
int KeyState();        // KEYSTATE(): key code bits plus Caps Lock 0x1000, Scroll Lock 0x4000
int RejectCode();      // REJECTCODE(): the current Rejected event's code, 0 otherwise
int32_t FocusField();  // FOCUS(): the control that last received Selected
int32_t FirstField();  // lowest / highest given field number of the window, 0 if none
int32_t LastField();

// POST(event, control, thread): queues an event for the thread's current window (thread
// 0: the calling thread). Nothing happens when that thread has no window; a
// field-specific event whose control is not a field is dropped.
void Post(int event, int32_t control = 0, int thread = 0);

// SELECT(control, start, end): moves the focus to the control (bringing its tab to the
// front) and sets the text selection of entries; the control then receives
// EVENT:Selected. A prompt passes the selection to the control it labels. While
// accept-all is on, a SELECT ends it and is otherwise ignored unless it names the
// current field. SELECT of a menu item does nothing.
void Select(int32_t control, int start = 0, int end = 0);

// SELECT(): starts accept-all.
void SelectAll();

// PRESS(text): feeds the characters to the focused control as if typed. Error 534 "Too
// many keystrokes PRESSed" (false) when more than 1024 keystrokes would be waiting.
[[nodiscard]] bool Press(std::string_view text);
// PRESSKEY(key code): one keystroke by its key code (Ctrl+Page Down is 0x222).
[[nodiscard]] bool PressKey(int key_code);

// The window object of the calling thread's current window, nullptr when none.
WindowObject* CurrentWindowObject();

}  // namespace cantaro::window
