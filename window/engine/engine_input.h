// Private to the window engine: native input turned into events, keystrokes fed by
// PRESS, the standard actions of menu items and buttons, and the status bar's message
// texts. All run on the thread that owns the window, holding the run lock.
#pragma once

#include <cstdint>

#include "platform/gui/events.h"
#include "window/engine/engine_state.h"

namespace cantaro::window::engine {

// Native input for `window` (or one of its controls).
void TranslateNative(EngineWindow& window, const platform::gui::NativeEvent& event);

// Feeds the calling thread's PRESSed keystrokes to its current window's focused control.
void FeedPressed();

// The edits whose text the user changed since it was last stored (Control::edited):
// marked on typing and on a refused text, taken when the text is stored. TakeDirty says
// whether the field was marked.
void MarkDirty(EngineWindow& window, int32_t field);
bool TakeDirty(EngineWindow& window, int32_t field);

// Accepts a control as leaving it or pressing Enter does: stores its value (an entry
// that does not fit is refused with Rejected) and queues Accepted. Returns false when the
// value was refused.
bool AcceptControl(EngineWindow& window, Control& control);

// Enter on `focused` (nullptr: on the window itself): a focused button is pressed; an
// entry or spin box is accepted and then, if its value fitted, the window's default
// button (button attribute 0x1) is pressed; on any other control the default button is
// pressed. Lists and text boxes take Enter themselves and are not passed here.
void PressEnter(EngineWindow& window, Control* focused);

// SELECT(control, start, end) on `window`, which need not be its thread's current one.
void SelectIn(EngineWindow& window, int32_t control, int start = 0, int end = 0);

// Alt and a key letter: selects the control after the prompt whose text marks that
// letter ("&Artist:"); false when no prompt of the window does.
bool SelectKeyLetter(EngineWindow& window, int virtual_key);

// Escape: presses the window's Cancel button; a dialog without one (an ordinary window
// without menus) is closed instead.
void PressEscape(EngineWindow& window);

// Performs a standard action (window/definitions/definition.h); false when `action` has none, and
// the command then produces Accepted.
bool PerformAction(EngineWindow& window, int action);

// Shows the message text of the focused control (or of a highlighted menu item) in the
// status bar the window uses.
void ShowMessageText(EngineWindow& window);

// Menus of an MDI child: unless its menu bar record carries attribute 0x1 (keep its own
// menu), the child's menus join the frame's menu bar while it is the active child.
void MergeMenus(EngineWindow& child);
void UnmergeMenus(EngineWindow& child);

// Rebuilds the frame's window list (the menu with standard action 1).
void RefreshWindowList();

// The field of `window` that has the command (16384 + field) of a menu item or button,
// with its standard action; false when none does.
bool FindCommand(EngineWindow& window, int command, int32_t& field, int& action,
                 std::string* message = nullptr);

}  // namespace cantaro::window::engine
