// Native input as the window engine receives it. The engine registers one EventSink; the
// platform calls it on the GUI thread for every user action and timer tick that concerns
// one of its windows. The sink must only queue what it hears (the engine puts an event on
// the owning thread's queue) and return at once: it must not wait for a procedure
// thread, since the GUI thread never does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/types.h"

namespace cantaro::platform::gui {

enum class NativeEventType : std::uint8_t {
  // A menu item was chosen or a button pressed: `command` is the item's or button's
  // native command number, `window` the window whose menu bar holds the item (for pop-up
  // menus ShowPopupMenu returns the command instead) or the button itself.
  kCommand,
  // The user asked to close a top-level or MDI child window (close box, Alt+F4, system
  // menu). The window stays open: closing is the engine's decision (DestroyNativeWindow).
  kCloseRequest,
  // Mouse actions. Reported for custom drawn windows (all of them) and for other
  // windows only where noted: kMouseDown with the right button is reported for every
  // window (context menus). `point` is in the window's client coordinates.
  kMouseDown,
  kMouseUp,
  kMouseDoubleClick,
  kMouseMove,
  kMouseWheel,  // `value`: wheel delta, 120 per notch, positive away from the user
  // Keys. kKeyDown is reported for every key pressed while one of our windows has the
  // focus (`window` is the focused window); the control still handles the key unless
  // it is one of the window's intercepted keys (SetInterceptedKeys) or the window is
  // custom drawn. kChar carries the typed character (ANSI byte in `value`) for custom
  // drawn windows only.
  kKeyDown,
  kKeyUp,
  kChar,
  // A scroll bar was used: `bar` says which, `scroll_action` what, `value` the position
  // (the thumb's position for thumb actions, else the new position).
  kScroll,
  // A timer of StartTimer elapsed: `value` is the timer id.
  kTimer,
  // The keyboard focus moved: kFocusOut for the window that had it (when it is one of
  // ours), then kFocusIn for the window that has it. Both carry the move's number in
  // `focus_change` (see FocusChanges).
  kFocusIn,
  kFocusOut,
  // The user picked tab `value` (0-based) of a sheet. The change is held back: the sheet
  // keeps its current tab until the engine applies the change with SetValue.
  kTabChanging,
  // The current row of a list or combo box changed (`value`: row, -1 none), the text of
  // an edit changed, the value of a check box, radio button, spin box changed (`value`).
  kSelectionChanged,
  kTextChanged,
  kValueChanged,
  // A list row was double-clicked or Enter pressed on it (`value`: row).
  kRowActivated,
  // A top-level or MDI child window was resized (`size`: new client size) or moved.
  kResize,
  kMove,
  // A top-level or MDI child window became the active one / stopped being it.
  kActivate,
  kDeactivate,
  // A menu item is highlighted (`command`), or the menu closed (`command` 0): for
  // status-bar message texts.
  kMenuHighlight,
  // Files were dropped on a window that accepts them: `files` holds their ANSI names.
  kDropFiles,
};

enum class ScrollBarId : std::uint8_t {
  kHorizontal,  // a window's own horizontal bar
  kVertical,    // a window's own vertical bar
  kControl,     // the window is itself a scroll-bar control
};

enum class ScrollAction : std::uint8_t {
  kLineUp,    // also left
  kLineDown,  // also right
  kPageUp,
  kPageDown,
  kTop,
  kBottom,
  kThumbTrack,     // the thumb is being dragged
  kThumbPosition,  // the thumb was released
};

struct NativeEvent {
  NativeEventType type = NativeEventType::kCommand;
  WindowHandle window = kNoWindow;
  int command = 0;
  int value = 0;
  int key = 0;                  // virtual-key code for key events
  std::uint32_t modifiers = 0;  // KeyModifier bits
  std::uint32_t button = 0;     // MouseButton: the button that changed (down/up/double)
  std::uint32_t buttons = 0;    // MouseButton bits held during the action
  Point point;
  Size size;
  ScrollBarId bar = ScrollBarId::kVertical;
  ScrollAction scroll_action = ScrollAction::kLineDown;
  std::vector<std::string> files;
  std::uint64_t focus_change = 0;  // kFocusIn, kFocusOut: the focus move's number
};

// The engine's receiver of native input.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Called on the GUI thread; must only queue the event and return.
  virtual void OnNativeEvent(const NativeEvent& event) = 0;
};

// Registers the sink (nullptr: native input is dropped). The sink must stay alive until
// it is replaced or the GUI has stopped. Safe from any thread.
void SetEventSink(EventSink* sink);

}  // namespace cantaro::platform::gui
