// Private: the application-wide filter that turns native input on our windows into
// NativeEvents (keys, focus, close requests, sizes, activation, dropped files) and keeps
// the table of keys held down.
#pragma once

#include <cstdint>

namespace cantaro::platform::gui::detail {

void InstallInputFilter();
void RemoveInputFilter();

// Whether a virtual key is held down, as last seen by the filter (any thread).
bool KeyIsDown(int virtual_key);
// How many times the filter saw the key pressed (repeats not counted).
std::uint32_t KeyPressCount(int virtual_key);
// The number of the latest focus move the filter reported (0: none yet).
std::uint64_t FocusChangeCount();

}  // namespace cantaro::platform::gui::detail
