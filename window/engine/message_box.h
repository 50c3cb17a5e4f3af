// MESSAGE, BEEP and SETCURSOR, and the message box the engine lays out itself
// (message_layout.h gives the rules).
//
// While the box is up the calling procedure waits and the run lock is released, so other
// procedures' windows keep working; the focus returns to the control that had it.
#pragma once

#include <string>
#include <string_view>

#include "window/controls/message_layout.h"

namespace cantaro::window {

// An icon name for MESSAGE: a built-in name is 0xFF, the kind byte and the 16-bit number
// (one more than the identifier); kind 1 names the system's standard set.
std::string BuiltinIconName(int kind, int stored_number);
inline std::string StopIconName() { return BuiltinIconName(1, 0x7F02); }
inline std::string QuestionIconName() { return BuiltinIconName(1, 0x7F03); }
inline std::string ExclamationIconName() { return BuiltinIconName(1, 0x7F04); }
inline std::string InformationIconName() { return BuiltinIconName(1, 0x7F05); }

// MESSAGE(text, caption, icon, buttons, default, system modal): the bit of the button
// pressed, 0 when the box was closed without one. "|" in the text starts a line; text,
// caption and icon name are cut at 1023, 255 and 127 characters. The owner is the calling
// thread's current window, else the frame, else the active window.
int Message(std::string_view text, std::string_view caption = {}, std::string_view icon = {},
            int buttons = kButtonOk, int default_button = 0, bool system_modal = false);

// BEEP(sound, duration): nothing when either is 0; sound 150 is the simple beep; other
// sounds (0x10 stop, 0x20 question, 0x30 exclamation, 0x40 information) sound the
// desktop's only beep too.
void Beep(int sound, int duration);

// SETCURSOR(name): with a name, that cursor (built-in or resource) everywhere until
// SETCURSOR without a name restores the normal cursors.
void SetCursor(std::string_view name);

}  // namespace cantaro::window
