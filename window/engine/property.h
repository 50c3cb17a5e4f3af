// Properties of windows and controls (window/definitions/property_numbers.h for the numbers).
//
// The target is a control of the calling thread's current window (field 0: the window
// itself). A property a target does not know reads as an empty value and a set of it is
// ignored. Numbers from 0x7000 to 0x7CFF address array elements with the index added
// (number + index - 1); from 0x7D00 the index is given beside the number.
//
// Two objects that are not windows take properties too (window/definitions/property_numbers.h lists
// their numbers): the printer object (target window -1, the process-wide printer
// settings; the first use fetches the default printer silently) and the system object
// (target window -4, the engine's process-wide state). They need no window on the
// calling thread.
//
// Values travel as text here; PushProperty / PopProperty are the string-stack forms.
// With no window on the thread: 536 "Window is not open". Applying properties to a window
// object of another thread: 542 "Unable to complete operation (system is MODAL)".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "window/engine/engine.h"

namespace cantaro::window {

std::string GetProperty(int32_t field, int property, int index = 0);
void SetProperty(int32_t field, int property, std::string_view value, int index = 0);

// The same on a given window object (which must be open and belong to the calling thread).
std::string GetProperty(Window& window, int32_t field, int property, int index = 0);
void SetProperty(Window& window, int32_t field, int property, std::string_view value,
                 int index = 0);

// Pushes the value onto the string stack / pops it and sets it.
void PushProperty(int32_t field, int property, int index = 0);
void PopProperty(int32_t field, int property, int index = 0);

// The objects addressed by a negative target window number.
enum class PropertyObject : int { kPrinter = -1, kSystem = -4 };

// The object a target window number names: nullopt for 0 and positive numbers (windows)
// and for negative numbers that name no object.
std::optional<PropertyObject> PropertyObjectOf(int target_window);

std::string GetProperty(PropertyObject object, int property, int index = 0);
void SetProperty(PropertyObject object, int property, std::string_view value, int index = 0);
void PushProperty(PropertyObject object, int property, int index = 0);
void PopProperty(PropertyObject object, int property, int index = 0);

}  // namespace cantaro::window
