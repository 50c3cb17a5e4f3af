/*
 * Detects a key press by comparing the platform's count for that key with the count stored at the
 * start.
 */
#include "window/controls/key_watch.h"

#include "platform/gui/gui.h"

namespace cantaro::window {

KeyWatch::KeyWatch(int virtual_key)
    : key_(virtual_key), start_(platform::gui::KeyPresses(virtual_key)) {}

bool KeyWatch::Pressed() const { return platform::gui::KeyPresses(key_) != start_; }

void KeyWatch::Restart() { start_ = platform::gui::KeyPresses(key_); }

}  // namespace cantaro::window
